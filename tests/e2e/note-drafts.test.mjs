// A note being typed is never dropped without the user's word: Escape, a
// click elsewhere, another chapter and another view keep its text, or ask
// "Discard changes?" first, on the real program.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { Key } from 'selenium-webdriver';
import { contrastFaults, settled } from './support/contrast.mjs';
import { clickByText, find, findByText, saveScreenshots, startProgram, verseLine, waitFor, waitForChapter } from './support/page.mjs';

const TYPED = 'The word is good, for it beginneth to enlarge my soul.';

/** The note editor's text, the question it asks (or null) and the chapter shown. */
const editorState = (driver) =>
  driver.executeScript(`return {
    text: document.querySelector('.note-editor textarea')?.value ?? null,
    question: document.querySelector('.note-editor-confirm-text')?.textContent ?? null,
    chapter: document.querySelector('.verse-display .verse-header')?.textContent ?? null,
  }`);

async function openAlma32FromTheBooks(driver) {
  await clickByText(driver, '.book-list-item-name', 'Alma');
  await clickByText(driver, '.chapter-grid-btn', '32');
  await waitForChapter(driver, 'Alma 32');
}

async function typeNote(driver, verse) {
  await (await verseLine(driver, verse)).click();
  await (await find(driver, '.verse-toolbar [title="Add note"]')).click();
  const area = await find(driver, '.note-editor textarea');
  await area.sendKeys(TYPED);
  return area;
}

const asked = (driver) => findByText(driver, '.note-editor-confirm-text', 'Discard changes?');

/** What reads below its contrast now, in each theme. */
async function contrastInBothThemes(driver) {
  const faults = [];
  for (const theme of ['light', 'dark']) {
    await driver.executeScript("document.documentElement.setAttribute('data-theme', arguments[0])", theme);
    await settled(driver);
    for (const fault of (await contrastFaults(driver, { disabledRatio: 3 })).faults) faults.push(`${theme}: ${fault}`);
  }
  await driver.executeScript("document.documentElement.setAttribute('data-theme', 'light')");
  return faults;
}

test('a typed note outlives Escape, clicks elsewhere and steps away until the user discards it', async (t) => {
  const { driver } = await startProgram(t);
  await openAlma32FromTheBooks(driver);
  const area = await typeNote(driver, 21);

  // Escape asks; Escape again (or Keep Editing) goes back to the text.
  await area.sendKeys(Key.ESCAPE);
  await asked(driver);
  assert.deepEqual(await editorState(driver), { text: TYPED, question: 'Discard changes?', chapter: 'Alma 32' });
  assert.deepEqual(await contrastInBothThemes(driver), []);
  await saveScreenshots(driver, 'note-discard-question', [1200, 360]);
  await driver.switchTo().activeElement().sendKeys(Key.ESCAPE);
  await waitFor(driver, 'the question gone', "return document.querySelector('.note-editor-confirm') === null");
  assert.equal(await driver.executeScript('return document.activeElement.className'), 'note-editor-textarea');

  // Clicks elsewhere in the reader, in the sidebar's title, on the page's heading.
  await (await verseLine(driver, 22)).click();
  await (await find(driver, '.verse-header')).click();
  await (await find(driver, '.book-list-title')).click();
  assert.deepEqual(await editorState(driver), { text: TYPED, question: null, chapter: 'Alma 32' });

  // Another chapter, another book, another view: each asks and stays until answered.
  const steps = [
    ['the next chapter', () => clickByText(driver, '.chapter-nav-btn', 'Next Chapter →')],
    ['another book', () => clickByText(driver, '.book-list-item-name', 'Helaman')],
    ['My Study', async () => (await find(driver, '.header-btn[title="My Study"]')).click()],
    ['a search', async () => (await find(driver, '.search-input')).sendKeys('Mosiah 2', Key.ENTER)],
  ];
  for (const [name, step] of steps) {
    await step();
    await asked(driver);
    assert.deepEqual(await editorState(driver), { text: TYPED, question: 'Discard changes?', chapter: 'Alma 32' }, name);
    await clickByText(driver, '.note-editor-confirm button', 'Keep Editing');
  }

  // Discarding lets the step go on, and the text goes with the editor.
  await clickByText(driver, '.chapter-nav-btn', 'Next Chapter →');
  await asked(driver);
  await clickByText(driver, '.note-editor-confirm button', 'Discard');
  await waitForChapter(driver, 'Alma 33');
  assert.equal(await driver.executeScript("return document.querySelector('.note-editor')"), null);
});

test('Escape closes an untouched note editor at once, and saving keeps the note', async (t) => {
  const { driver } = await startProgram(t);
  await openAlma32FromTheBooks(driver);
  await (await verseLine(driver, 21)).click();
  await (await find(driver, '.verse-toolbar [title="Add note"]')).click();
  await (await find(driver, '.note-editor textarea')).sendKeys(Key.ESCAPE);
  await waitFor(driver, 'the editor gone', "return document.querySelector('.note-editor') === null");

  await typeNote(driver, 21);
  await clickByText(driver, '.note-editor-btn', 'Save');
  await waitFor(driver, 'the note marker', 'return document.querySelector(\'.verse-line[data-verse-number="21"] .note-marker\') !== null');
  // Reopened unchanged, it closes at once again; the chapter changes without a question.
  await (await find(driver, '.note-marker')).click();
  await find(driver, '.note-editor-delete');
  assert.deepEqual(await contrastInBothThemes(driver), []);
  await (await find(driver, '.note-editor textarea')).sendKeys(Key.ESCAPE);
  await waitFor(driver, 'the editor gone', "return document.querySelector('.note-editor') === null");
  await clickByText(driver, '.chapter-nav-btn', 'Next Chapter →');
  await waitForChapter(driver, 'Alma 33');
});
