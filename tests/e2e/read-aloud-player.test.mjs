import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { test } from 'node:test';
import { Key } from 'selenium-webdriver';
import { invoke, waitUntil } from './support/app.mjs';
import { descendants } from './support/processes.mjs';
import {
  find,
  findByText,
  saveScreenshots,
  search,
  startProgram,
  texts,
  waitFor,
  waitForChapter,
} from './support/page.mjs';
import { voicePrograms } from './support/voices.mjs';

// Each verse "plays" this long, so the reading can be watched verse by verse.
const slowPlayer = voicePrograms({ seconds: 4 });

/** The players the program has running: processes below it whose command line names "afplay". */
async function players(driverPid) {
  const found = [];
  for (const pid of await descendants(driverPid)) {
    const commandLine = await readFile(`/proc/${pid}/cmdline`, 'utf8').catch(() => '');
    if (commandLine.split('\0').some((word) => path.basename(word) === 'afplay')) found.push(pid);
  }
  return found;
}

const status = (driver) =>
  driver.executeScript("return document.querySelector('.tts-player-verse')?.textContent ?? null");
const markedVerse = (driver) =>
  driver.executeScript("return document.querySelector('.verse-reading-current')?.dataset.verseNumber ?? null");
const waitForMarked = (driver, number) =>
  waitFor(
    driver,
    `verse ${number} marked`,
    "return document.querySelector('.verse-reading-current')?.dataset.verseNumber === arguments[0]",
    String(number),
  );
const waitForStatus = (driver, text) =>
  waitFor(driver, `"${text}"`, "return document.querySelector('.tts-player-verse')?.textContent === arguments[0]", text);
const press = (driver, title) => find(driver, `.tts-player [title="${title}"]`).then((button) => button.click());

test('a chapter is read aloud verse by verse: pause, resume, next, previous and close steer it', async (t) => {
  const program = await startProgram(t, { prepare: slowPlayer });
  const { driver, app } = program;
  await search(driver, 'Jarom 1');
  await waitForChapter(driver, 'Jarom 1');
  // With no voice server the system voices are offered.
  await findByText(driver, '.voice-select option', 'American English (female)');
  assert.equal(
    await driver.executeScript("const select = document.querySelector('.voice-select'); return select.selectedOptions[0].textContent"),
    'Default voice',
  );
  await saveScreenshots(driver, 'reader-read-aloud-controls');

  // Every status the bar shows, in order, from the closed bar's null on: any
  // other change of the page before the bar opens then records nothing.
  await driver.executeScript(`
    window.__statuses = [document.querySelector('.tts-player-verse')?.textContent ?? null];
    new MutationObserver(() => {
      const shown = document.querySelector('.tts-player-verse')?.textContent ?? null;
      if (shown !== window.__statuses.at(-1)) window.__statuses.push(shown);
    }).observe(document.body, { subtree: true, childList: true, characterData: true });`);
  const play = await find(driver, '.read-aloud-btn');
  await play.sendKeys(Key.ENTER);
  await waitForStatus(driver, 'Playing');
  assert.deepEqual((await driver.executeScript('return window.__statuses')).slice(0, 3), [
    null,
    'Preparing audio...',
    'Playing',
  ]);
  await waitFor(driver, 'the focus on Pause', "return document.activeElement.title === 'Pause'");
  await waitForMarked(driver, 1);
  await findByText(driver, '.tts-player-title', 'Jarom 1');
  await saveScreenshots(driver, 'player-bar');
  await waitForMarked(driver, 2);

  // The next Enter of the keyboard user who started the reading pauses it.
  assert.equal(await driver.executeScript('return document.activeElement.title'), 'Pause');
  await driver.actions().sendKeys(Key.ENTER).perform();
  await waitForStatus(driver, 'Paused');
  await waitUntil(async () => (await players(app.driverPid)).length === 0, 'no player left');
  assert.deepEqual(await invoke(driver, 'is_reading', {}), { ok: { paused: true, playing: false } });
  assert.equal(await markedVerse(driver), '2');

  // The cut-off verse is not read again: the reading goes on with the next.
  await press(driver, 'Resume');
  await waitForStatus(driver, 'Playing');
  await waitForMarked(driver, 3);

  await press(driver, 'Next verse');
  await waitForMarked(driver, 4);
  await press(driver, 'Previous verse');
  await waitForMarked(driver, 3);
  assert.equal(await status(driver), 'Playing');

  await (await find(driver, '.tts-player-close')).sendKeys(Key.ENTER);
  await waitFor(driver, 'the bar to close', "return document.querySelector('.tts-player') === null");
  await waitFor(driver, 'the focus back on the play button', "return document.activeElement.className === 'read-aloud-btn'");
  await waitFor(driver, 'the marking to go', "return document.querySelector('.verse-reading-current') === null");
  await waitUntil(async () => (await players(app.driverPid)).length === 0, 'no player left');
  assert.deepEqual(await invoke(driver, 'is_reading', {}), { ok: { paused: false, playing: false } });
});

test('a chapter read to its end closes the bar by itself', async (t) => {
  const program = await startProgram(t, { prepare: slowPlayer });
  const { driver } = program;
  // Two verses.
  await search(driver, 'Psalms 117');
  await waitForChapter(driver, 'Psalms 117');
  await (await find(driver, '.read-aloud-btn')).click();
  await waitForStatus(driver, 'Playing');
  await waitFor(driver, 'the bar to close', "return document.querySelector('.tts-player') === null");
});

test('the enhanced-voice panel offers the set-up when the developer tools are present', async (t) => {
  const program = await startProgram(t, { prepare: slowPlayer });
  const { driver } = program;
  await (await find(driver, '[title="Settings"]')).click();
  const block = await find(driver, '.tts-voices-setup');
  assert.deepEqual(await texts(driver, '.tts-voices-setup .settings-note, .tts-voices-setup .settings-btn'), [
    'Read Aloud works now using the system voice. For higher-quality neural voices, set up the optional ' +
      'enhanced engine (one-time ~220 MB download, needs internet).',
    'Set Up Enhanced Voices',
  ]);
  await driver.executeScript('arguments[0].scrollIntoView({ block: "center" })', block);
  await saveScreenshots(driver, 'enhanced-voices');
});
