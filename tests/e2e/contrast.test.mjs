// Every text and icon the page shows keeps readable contrast with what lies
// beneath it, in both themes, measured from the computed colours of the views
// a user goes through: the first start's tutorial and set-up, home, a chapter
// with its study tools, search results, the player bar, My Study, settings,
// My Journey and the assistant showing an error.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { freePort, invoke } from './support/app.mjs';
import { contrastFaults, settled } from './support/contrast.mjs';
import {
  clickByText,
  dismissFirstRun,
  find,
  saveScreenshots,
  search,
  startProgram,
  verseLine,
  waitFor,
  waitForChapter,
} from './support/page.mjs';
import { voicePrograms } from './support/voices.mjs';

// A switched-off control is exempt from the contrast rules, yet its label
// should stay legible: the 3:1 asked of large text.
const DISABLED_RATIO = 3;

test('every text and icon meets its contrast in both themes, in every view', async (t) => {
  const program = await startProgram(t, {
    keepTutorial: true,
    prepare: async (sandbox) => {
      // Each verse plays long enough for the bar to be measured.
      await voicePrograms({ seconds: 10 })(sandbox);
      // No AI engine listens: the assistant and the set-up show their failures.
      sandbox.env.LECTARIA_TEST_OLLAMA_PORT = String(await freePort());
    },
  });
  const { driver } = program;
  const faults = [];
  const notes = new Set();
  const measure = async (view) => {
    await settled(driver);
    for (const theme of ['light', 'dark']) {
      await driver.executeScript("document.documentElement.setAttribute('data-theme', arguments[0])", theme);
      await settled(driver);
      const found = await contrastFaults(driver, { disabledRatio: DISABLED_RATIO });
      for (const fault of found.faults) faults.push(`${view}, ${theme}: ${fault}`);
      for (const note of found.undecided) notes.add(`${theme}: ${note}`);
    }
    await driver.executeScript("document.documentElement.setAttribute('data-theme', 'light')");
  };

  // The tutorial, slide by slide, then the set-up it leads to.
  for (let slide = 1; ; slide += 1) {
    await measure(`tutorial slide ${slide}`);
    const next = await find(driver, '.tutorial-next');
    const last = (await next.getText()) === 'Get Started';
    await next.click();
    if (last) break;
  }
  await waitFor(driver, 'the set-up to finish checking', "return document.querySelector('.first-run-btn-ghost') !== null");
  await measure('first-run set-up');
  await saveScreenshots(driver, 'first-run-set-up');
  await dismissFirstRun(driver);

  await measure('home');

  await search(driver, 'Alma 32');
  await waitForChapter(driver, 'Alma 32');
  await measure('reader');
  await (await verseLine(driver, 2)).click();
  await find(driver, '.verse-toolbar');
  await measure('verse toolbar');
  await (await find(driver, '.verse-toolbar [title="Add note"]')).click();
  await find(driver, '.note-editor textarea');
  await measure('note editor');
  await driver.executeScript("document.querySelector('.note-editor textarea').dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }))");

  await (await find(driver, '.read-aloud-btn')).click();
  await waitFor(driver, 'the bar playing', "return document.querySelector('.tts-player-verse')?.textContent === 'Playing'");
  await measure('player bar');
  await (await find(driver, '.tts-player-close')).click();

  await search(driver, 'faith');
  await find(driver, '.search-results-list .search-result-card');
  await find(driver, '.search-dropdown');
  await measure('search results');

  const { ok: alma } = await invoke(driver, 'get_chapter', { book: 'Alma', chapter: 32 });
  const verse = (n) => alma.find((v) => v.verse_number === n).id;
  assert.ok((await invoke(driver, 'add_highlight', { verseId: verse(21), color: 'sky' })).ok);
  assert.ok((await invoke(driver, 'add_note', { verseId: verse(28), text: 'The seed grows.' })).ok);
  await (await find(driver, '.header-btn[title="My Study"]')).click();
  await find(driver, '.study-item');
  await measure('My Study, highlights');
  await clickByText(driver, '.study-tab', 'Notes');
  await find(driver, '.study-item-note');
  await measure('My Study, notes');

  await (await find(driver, '.header-btn[title="Settings"]')).click();
  await find(driver, '.settings-panel');
  await measure('settings');

  await (await find(driver, '.journey-btn')).click();
  await find(driver, '.my-journey');
  await measure('My Journey');

  await (await find(driver, '.header-btn[title="AI Assistant"]')).click();
  await (await find(driver, '.ai-setup-primary-btn')).click();
  await find(driver, '.ai-setup-error');
  await measure('assistant with an error');

  for (const note of notes) t.diagnostic(note);
  assert.deepEqual(faults, []);
});
