import assert from 'node:assert/strict';
import { test } from 'node:test';
import { Key } from 'selenium-webdriver';
import { find, saveScreenshot, search, startProgram, texts, verseLine, waitFor, waitForChapter, waitForToast } from './support/page.mjs';

async function openAlma32(driver) {
  await search(driver, 'Alma 32');
  await waitForChapter(driver, 'Alma 32');
}

/** The toolbar's box and the visible main area's box, in window coordinates. */
const toolbarAndView = (driver) =>
  driver.executeScript(`
    const box = (element) => {
      const { top, bottom, left, right } = element.getBoundingClientRect();
      return { top, bottom, left, right };
    };
    const area = document.querySelector('.app-content');
    const view = box(area);
    view.right = view.left + area.clientWidth;
    view.bottom = view.top + area.clientHeight;
    return { toolbar: box(document.querySelector('.verse-toolbar')), view };`);

function assertInside({ toolbar, view }) {
  assert.ok(
    toolbar.top >= view.top && toolbar.bottom <= view.bottom && toolbar.left >= view.left && toolbar.right <= view.right,
    `toolbar ${JSON.stringify(toolbar)} inside ${JSON.stringify(view)}`,
  );
}

/**
 * Selects the word of verse `n` that lies furthest right on its line, as a
 * user's drag would, and answers it.
 */
const selectRightmostWord = (driver, n) =>
  driver.executeScript(
    `const line = document.querySelector('.verse-line[data-verse-number="' + arguments[0] + '"]');
     const text = line.querySelector('.verse-text').firstChild;
     let best = null;
     for (const match of text.data.matchAll(/[A-Za-z]+/g)) {
       const range = document.createRange();
       range.setStart(text, match.index);
       range.setEnd(text, match.index + match[0].length);
       const right = range.getBoundingClientRect().right;
       if (!best || right > best.right) best = { range, right, word: match[0] };
     }
     getSelection().removeAllRanges();
     getSelection().addRange(best.range);
     line.dispatchEvent(new MouseEvent('mouseup', { bubbles: true }));
     return best.word;`,
    n,
  );

test('the toolbar of a verse at the top of the view opens below it and its buttons take clicks', async (t) => {
  const { driver } = await startProgram(t);
  await openAlma32(driver);
  await driver.executeScript(`document.querySelector('.verse-line[data-verse-number="5"]').scrollIntoView({ block: 'start' });`);
  await (await verseLine(driver, 5)).click();
  await find(driver, '.verse-toolbar');
  assertInside(await toolbarAndView(driver));
  assert.deepEqual(await texts(driver, '.verse-line.verse-active .verse-number'), ['5']);
  const below = await driver.executeScript(`
    const line = document.querySelector('.verse-line[data-verse-number="5"]').getBoundingClientRect();
    return document.querySelector('.verse-toolbar').getBoundingClientRect().top >= line.bottom;`);
  assert.equal(below, true);
  // A click the window could not deliver to the button would fail here.
  await (await find(driver, '.verse-toolbar .color-btn.sage')).click();
  await waitForToast(driver, 'Highlight saved');
  await find(driver, '.verse-line[data-verse-number="5"] .verse-highlighted-sage');
  assert.deepEqual(await texts(driver, '.verse-line.verse-active'), []);
});

test('the toolbar of a word at the right margin shifts left, stays by the word while the reader scrolls, and works', async (t) => {
  const { driver } = await startProgram(t);
  await openAlma32(driver);
  await driver.executeScript(`document.querySelector('.verse-line[data-verse-number="21"]').scrollIntoView({ block: 'center' });`);
  const word = await selectRightmostWord(driver, 21);
  await find(driver, '.verse-toolbar');
  assertInside(await toolbarAndView(driver));

  const gap = () =>
    driver.executeScript(`
      const words = getSelection().getRangeAt(0).getBoundingClientRect();
      const bar = document.querySelector('.verse-toolbar').getBoundingClientRect();
      return Math.round(bar.top - words.top);`);
  const before = await gap();
  await driver.executeScript("document.querySelector('.app-content').scrollTop += 60;");
  assert.equal(await gap(), before);

  await (await find(driver, '.verse-toolbar .color-btn.lavender')).click();
  await waitForToast(driver, 'Highlight saved');
  assert.deepEqual(await texts(driver, '.verse-line[data-verse-number="21"] .verse-highlighted-lavender'), [word]);
});

test('Escape closes the toolbar, and the note editor once the user agrees to drop its text', async (t) => {
  const { driver } = await startProgram(t);
  await openAlma32(driver);
  await (await verseLine(driver, 2)).click();
  await find(driver, '.verse-toolbar');
  await driver.actions().sendKeys(Key.ESCAPE).perform();
  await waitFor(driver, 'the toolbar to close', "return document.querySelector('.verse-toolbar') === null");

  await (await verseLine(driver, 2)).click();
  await (await find(driver, '.verse-toolbar [title="Add note"]')).click();
  const area = await find(driver, '.note-editor-textarea');
  await area.sendKeys('a passing thought');
  await area.sendKeys(Key.ESCAPE);
  await (await find(driver, '.note-editor-discard')).click();
  await waitFor(driver, 'the editor to close', "return document.querySelector('.note-editor') === null");
  await (await verseLine(driver, 2)).click();
  await (await find(driver, '.verse-toolbar [title="Add note"]')).click();
  assert.equal(await (await find(driver, '.note-editor-textarea')).getAttribute('value'), '');
});

test('a verse is highlighted with the keyboard alone', async (t) => {
  const { driver } = await startProgram(t);
  await openAlma32(driver);
  const focused = () =>
    driver.executeScript(
      "const e = document.activeElement; return e?.classList.contains('verse-line') ? e.dataset.verseNumber : e?.className ?? null;",
    );
  // The reference was typed into the search input, which keeps the focus:
  // Tab from there through the page until the third verse has it.
  assert.equal(await focused(), 'search-input');
  for (let presses = 0; presses < 80 && (await focused()) !== '3'; presses += 1) {
    await driver.actions().sendKeys(Key.TAB).perform();
  }
  assert.equal(await focused(), '3');
  await driver.actions().sendKeys(Key.ENTER).perform();
  await find(driver, '.verse-toolbar');
  assert.equal(await focused(), 'color-btn gold');
  await driver.actions().sendKeys(Key.TAB, Key.ENTER).perform();
  await waitForToast(driver, 'Highlight saved');
  await find(driver, '.verse-line[data-verse-number="3"] .verse-highlighted-rose');
  // The focus is back on the verse, ready for the next one.
  assert.equal(await focused(), '3');
});

for (const width of [1200, 700, 520]) {
  test(`the reader at ${width} px wide, light and dark, in the shipped serif faces`, async (t) => {
    const { driver } = await startProgram(t);
    await driver.manage().window().setRect({ width, height: 800 });
    await openAlma32(driver);
    await (await verseLine(driver, 2)).click();
    await find(driver, '.verse-toolbar');
    await driver.executeAsyncScript('document.fonts.ready.then(arguments[0]);');
    const faces = await driver.executeScript(`
      return [...document.fonts].filter((face) => face.status === 'loaded').map((face) => face.family.replaceAll('"', ''));`);
    assert.ok(faces.includes('EB Garamond'), faces.join());
    assert.ok(faces.includes('Cormorant Garamond'), faces.join());
    assertInside(await toolbarAndView(driver));
    await saveScreenshot(driver, `reader-light-${width}`);

    await (await find(driver, '[title="Switch to dark mode"]')).click();
    await waitFor(driver, 'the dark theme', "return document.documentElement.getAttribute('data-theme') === 'dark'");
    await saveScreenshot(driver, `reader-dark-${width}`);
  });
}
