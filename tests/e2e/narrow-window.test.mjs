// Every width the window takes, down to its narrowest (360 px): no sideways
// scroll, and the controls a reader needs on screen and taking clicks:
// every volume tab, the books, the chapter grid, Play and the reader's
// column. Toasts stand clear of the reading column. Measured from the layout
// of the real page; screenshots at each width in both themes.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import {
  clickByText,
  find,
  saveScreenshot,
  saveScreenshots,
  startProgram,
  verseLine,
  waitFor,
  waitForChapter,
  waitForToast,
} from './support/page.mjs';
import { voicePrograms } from './support/voices.mjs';

const NARROWEST = 360;
const WIDTHS = [1200, 700, 520, NARROWEST];

async function setWidth(driver, width) {
  await driver.manage().window().setRect({ width, height: 800 });
  await waitFor(driver, `a window ${width} px wide`, 'return innerWidth === arguments[0]', width);
}

// What scrolls sideways, and each control of the selector that lies outside
// the window or is not what a click at its centre reaches (once scrolled
// into view in its own list).
const LAYOUT = `
  const sideways = [document.scrollingElement, ...document.querySelectorAll('.app, .app-body, .app-content, .volume-nav, .book-list-items, .verse-display, .chapter-grid')]
    .filter((e) => e.scrollWidth > e.clientWidth + 1).map((e) => e.className || e.tagName);
  const unreachable = [...document.querySelectorAll(arguments[0])].filter((control) => {
    control.scrollIntoView({ block: 'nearest', inline: 'nearest' });
    const box = control.getBoundingClientRect();
    if (box.width === 0 || box.left < 0 || box.right > innerWidth || box.top < 0 || box.bottom > innerHeight) return true;
    return !control.contains(document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2));
  }).map((control) => control.title || control.textContent.trim().slice(0, 20));
  return { sideways, unreachable };`;

const layoutOf = (driver, controls) => driver.executeScript(LAYOUT, controls);

test('from 1200 px down to the narrowest window every tab, book, chapter and Play can be reached', async (t) => {
  const { driver } = await startProgram(t, { prepare: voicePrograms({ seconds: 30 }) });
  const views = [];
  const check = async (view, controls) => {
    for (const width of WIDTHS) {
      await setWidth(driver, width);
      const layout = await layoutOf(driver, controls);
      views.push([view, width, layout]);
    }
  };

  await check('home', '.volume-nav-tab, .book-list-item, .search-btn, .journey-btn, .header-btn');
  await saveScreenshots(driver, 'narrow-home', WIDTHS);

  await clickByText(driver, '.book-list-item-name', 'Alma');
  await find(driver, '.chapter-grid-btn');
  await check('chapter grid', '.chapter-grid-btn, .book-list-back');
  await saveScreenshots(driver, 'narrow-chapter-grid', WIDTHS);

  await setWidth(driver, NARROWEST);
  await clickByText(driver, '.chapter-grid-btn', '32');
  await waitForChapter(driver, 'Alma 32');
  await check('reader', '.verse-top-row button, .verse-top-row select, .read-aloud-btn, .chapter-nav-btn:not(:disabled)');
  await saveScreenshots(driver, 'narrow-reader', WIDTHS);

  const faults = views
    .filter(([, , layout]) => layout.sideways.length > 0 || layout.unreachable.length > 0)
    .map(([view, width, layout]) => `${view} at ${width} px: ${JSON.stringify(layout)}`);
  assert.deepEqual(faults, []);

  // The verses keep a column of their own at the narrowest width: wider than
  // half the window, and within it.
  await setWidth(driver, NARROWEST);
  const column = await driver.executeScript(`
    const box = document.querySelector('.verse-body').getBoundingClientRect();
    return { left: Math.round(box.left), right: Math.round(box.right) };`);
  assert.ok(column.left >= 0 && column.right <= NARROWEST && column.right - column.left > NARROWEST / 2, JSON.stringify(column));

  // Play works there: the bar comes and the tabs still take clicks.
  await (await find(driver, '.read-aloud-btn')).click();
  await waitFor(driver, 'the bar playing', "return document.querySelector('.tts-player-verse')?.textContent === 'Playing'");
  await saveScreenshots(driver, 'narrow-reader-playing', [520, NARROWEST]);
  await (await find(driver, '.tts-player-close')).click();
  await (await find(driver, '.volume-nav-tab[title="Hymns"], .volume-nav-tab:last-child')).click();
  await waitFor(driver, 'the hymnal', "return document.querySelector('.book-list-title')?.textContent === 'Hymnal'");
});

// The toast's box against the verse lines shown, and against the player bar.
const TOAST_PLACE = `
  const toast = document.querySelector('.toast').getBoundingClientRect();
  const overlaps = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
  const covered = [...document.querySelectorAll('.verse-line')].filter((line) => overlaps(toast, line.getBoundingClientRect()))
    .map((line) => line.dataset.verseNumber);
  const bar = document.querySelector('.tts-player')?.getBoundingClientRect();
  return { covered, overBar: bar ? toast.bottom > bar.top : false };`;

test('a toast covers no verse, and stands above the player bar', async (t) => {
  const { driver } = await startProgram(t, { prepare: voicePrograms({ seconds: 30 }) });
  await clickByText(driver, '.book-list-item-name', 'Alma');
  await clickByText(driver, '.chapter-grid-btn', '32');
  await waitForChapter(driver, 'Alma 32');
  const places = {};
  // A highlight on another verse at each width brings a toast; the first one's removal brings one with the bar open.
  for (const [width, verse] of [[1200, 21], [700, 22], [520, 23]]) {
    await setWidth(driver, width);
    await (await verseLine(driver, verse)).click();
    await (await find(driver, '.verse-toolbar .color-btn.gold')).click();
    await waitForToast(driver, 'Highlight saved');
    places[width] = [await driver.executeScript(TOAST_PLACE)];
    await saveScreenshot(driver, `toast-light-${width}`);
    await (await find(driver, '.toast-dismiss')).click();
    await waitFor(driver, 'the toast dismissed', "return document.querySelector('.toast') === null");
  }
  await (await find(driver, '.read-aloud-btn')).click();
  await waitFor(driver, 'the bar playing', "return document.querySelector('.tts-player-verse')?.textContent === 'Playing'");
  await (await verseLine(driver, 21)).click();
  await (await find(driver, '.verse-toolbar .color-btn.gold')).click();
  await waitForToast(driver, 'Highlight removed');
  places.playing = await driver.executeScript(TOAST_PLACE);
  await saveScreenshot(driver, 'toast-over-player-bar-light-520');
  assert.deepEqual(places, {
    1200: [{ covered: [], overBar: false }],
    700: [{ covered: [], overBar: false }],
    520: [{ covered: [], overBar: false }],
    playing: { covered: [], overBar: false },
  });
});

test('the window takes no width below the narrowest, where the full views, the hymnal and the assistant scroll only up and down', async (t) => {
  const { driver } = await startProgram(t);
  await driver.manage().window().setRect({ width: NARROWEST - 60, height: 800 });
  await waitFor(driver, 'the window resized', 'return innerWidth < 1200');
  assert.deepEqual([await driver.executeScript('return innerWidth'), (await driver.manage().window().getRect()).width], [NARROWEST, NARROWEST]);
  const seen = {};
  const views = [
    ['My Study', '.header-btn[title="My Study"]', '.study-tab'],
    ['Settings', '.header-btn[title="Settings"]', '.settings-panel'],
    ['My Journey', '.journey-btn', '.my-journey'],
    ['the hymnal', '.volume-nav-tab[title="HYMNS"]', '.book-list-item'],
    ['the assistant', '.header-btn[title="AI Assistant"]', '.ai-panel'],
  ];
  for (const [name, opener, shown] of views) {
    await (await find(driver, opener)).click();
    await find(driver, shown);
    const { sideways, unreachable } = await layoutOf(driver, `${shown} button, .header-btn`);
    seen[name] = { sideways, unreachable };
    await saveScreenshots(driver, `narrow-${name.replace(/ /g, '-').toLowerCase()}`, [NARROWEST]);
  }
  assert.deepEqual(
    Object.entries(seen).filter(([, layout]) => layout.sideways.length > 0 || layout.unreachable.length > 0),
    [],
  );
});
