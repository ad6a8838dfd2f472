// What a screen reader and a keyboard user meet on the page: live regions,
// the state of the header's toggles, the current book, search results as
// buttons, and less motion on request.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import {
  clickByText,
  find,
  findByText,
  prepareWorkingCopy,
  saveScreenshots,
  search,
  startProgram,
  waitFor,
  waitForChapter,
  waitForToast,
  verseLine,
} from './support/page.mjs';

/**
 * From now on, every text that appears in a live region of the page, with the
 * region's role and politeness, in order.
 */
const recordAnnouncements = (driver) =>
  driver.executeScript(`
    window.__announced = [];
    const seen = new Set();
    const note = () => {
      for (const region of document.querySelectorAll('[role="status"], [role="alert"], [aria-live]')) {
        for (const shown of region.children.length > 0 ? region.children : [region]) {
          const text = shown.textContent;
          if (text === '' || seen.has(shown)) continue;
          seen.add(shown);
          window.__announced.push([region.getAttribute('role'), region.getAttribute('aria-live'), text]);
        }
      }
    };
    new MutationObserver(note).observe(document.body, { subtree: true, childList: true, characterData: true });`);
const announced = (driver) => driver.executeScript('return window.__announced');

test('loading is announced politely, a chapter that cannot load as an alert', async (t) => {
  const { driver } = await startProgram(t, {
    prepare: (sandbox) => prepareWorkingCopy(sandbox, 'ALTER TABLE books RENAME TO books_unreadable;'),
  });
  await find(driver, '.book-list-item');
  // The toasts' region is in place before anything is said in it.
  assert.deepEqual(
    await driver.executeScript(
      "const region = document.querySelector('.toast-container'); return [region.getAttribute('role'), region.getAttribute('aria-live'), region.textContent]",
    ),
    ['status', 'polite', ''],
  );
  await recordAnnouncements(driver);
  await clickByText(driver, '.volume-nav-tab', 'BIBLE');
  await findByText(driver, '.book-list-item-name', 'Genesis');
  await clickByText(driver, '.book-list-item-name', 'Genesis');
  await findByText(driver, '.error-banner', 'Unable to load chapter. The backend may not be running.');
  await saveScreenshots(driver, 'error-banner');
  // The tab's books and then the chapter each load under their own indicator.
  const distinct = [...new Set((await announced(driver)).map((entry) => JSON.stringify(entry)))].map((entry) => JSON.parse(entry));
  assert.deepEqual(distinct, [
    ['status', null, 'Loading...'],
    ['alert', null, 'Unable to load chapter. The backend may not be running.'],
  ]);
});

test('a copied verse is told in the polite region; the header toggles and the current book say their state', async (t) => {
  const { driver } = await startProgram(t);
  await search(driver, 'Alma 32');
  await waitForChapter(driver, 'Alma 32');
  await recordAnnouncements(driver);
  await (await verseLine(driver, 21)).click();
  await (await find(driver, '.verse-toolbar [title="Copy verse"]')).click();
  await waitForToast(driver, 'Verse copied');
  assert.deepEqual(await announced(driver), [['status', 'polite', 'Verse copied']]);

  assert.deepEqual(
    await driver.executeScript(
      "return [...document.querySelectorAll('.book-list [aria-current]')].map((entry) => [entry.querySelector('.book-list-item-name').textContent, entry.getAttribute('aria-current')])",
    ),
    [['Alma', 'true']],
  );
  const pressed = () =>
    driver.executeScript(
      "return ['My Study', 'AI Assistant', 'Settings'].map((title) => document.querySelector(`.header-btn[title='${title}']`).getAttribute('aria-pressed'))",
    );
  assert.deepEqual(await pressed(), ['false', 'false', 'false']);
  await (await find(driver, '.header-btn[title="My Study"]')).click();
  await find(driver, '.study-view');
  assert.deepEqual(await pressed(), ['true', 'false', 'false']);
  await (await find(driver, '.header-btn[title="Settings"]')).click();
  await find(driver, '.settings-panel');
  assert.deepEqual(await pressed(), ['false', 'false', 'true']);
});

test('search results are buttons of phrasing content, laid out as before', async (t) => {
  const { driver } = await startProgram(t);
  await search(driver, 'faith hope');
  await find(driver, '.search-result-card');
  await waitFor(driver, 'the results', "return document.querySelectorAll('.search-result-card').length > 1");
  assert.equal(
    await driver.executeScript("return document.querySelectorAll('.search-result-card :is(div, p)').length"),
    0,
  );
  // The reference row and the text still stack as blocks.
  assert.deepEqual(
    await driver.executeScript(
      "const card = document.querySelector('.search-result-card'); return ['.search-result-header', '.search-result-text'].map((part) => getComputedStyle(card.querySelector(part)).display)",
    ),
    ['flex', 'block'],
  );
  await saveScreenshots(driver, 'search-results');
});
