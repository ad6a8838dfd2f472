import assert from 'node:assert/strict';
import { test } from 'node:test';
import {
  clickByText,
  find,
  findByText,
  prepareWorkingCopy,
  saveScreenshot,
  startProgram,
  texts,
  waitForChapter,
  waitForTexts,
} from './support/page.mjs';

const BOOK_OF_MORMON = [
  '1 Nephi', '2 Nephi', 'Jacob', 'Enos', 'Jarom', 'Omni', 'Words of Mormon', 'Mosiah',
  'Alma', 'Helaman', '3 Nephi', '4 Nephi', 'Mormon', 'Ether', 'Moroni',
];

test('the page starts on the Book of Mormon tab with its books and the verse of the day', async (t) => {
  const { driver } = await startProgram(t);
  assert.deepEqual(await texts(driver, '.volume-nav-tab.active'), ['BOOK OF MORMON']);
  assert.deepEqual(await texts(driver, '.book-list-title'), ['Books']);
  assert.deepEqual(await waitForTexts(driver, '.book-list-item-name', BOOK_OF_MORMON), BOOK_OF_MORMON);
  assert.deepEqual((await texts(driver, '.book-list-item-chapters')).slice(0, 3), ['22 ch', '33 ch', '7 ch']);
  assert.deepEqual(await texts(driver, '.welcome-title'), ['Scripture Study']);

  await find(driver, '.home-votd');
  assert.equal((await texts(driver, '.home-votd .home-card-label'))[0], 'Verse of the day');
  assert.notEqual((await texts(driver, '.home-votd-text'))[0], '');
  assert.match((await texts(driver, '.home-votd .home-card-ref'))[0], /^\S.* \d+:\d+$/);
  // Nothing was read yet.
  assert.deepEqual(await texts(driver, '.home-resume'), []);
  assert.equal(await driver.executeScript("return document.documentElement.getAttribute('data-theme')"), 'light');
  await saveScreenshot(driver, 'home-light');
});

test('a book of several chapters opens its grid, a chapter opens in the reader, and the way back leads through the grid', async (t) => {
  const { driver } = await startProgram(t);
  await clickByText(driver, '.book-list-item-name', '1 Nephi');
  await findByText(driver, '.chapter-grid-title', '1 Nephi');
  assert.deepEqual(await texts(driver, '.chapter-grid-subtitle'), ['Select a chapter']);
  const numbers = Array.from({ length: 22 }, (_, i) => String(i + 1));
  assert.deepEqual(await texts(driver, '.chapter-grid-btn'), numbers);
  await saveScreenshot(driver, 'chapter-grid');

  await clickByText(driver, '.chapter-grid-btn', '3');
  await waitForChapter(driver, '1 Nephi 3');
  assert.deepEqual(await texts(driver, '.breadcrumb-current'), ['Chapter 3']);
  assert.deepEqual(await texts(driver, '.book-list-item.active .book-list-item-chapter'), ['Ch. 3']);
  assert.deepEqual(await texts(driver, '.chapter-nav-info'), ['Chapter 3 of 22']);
  assert.equal((await texts(driver, '.verse-line .verse-number'))[0], '1');

  // The breadcrumb's book leads back to the grid, the sidebar's Back to the books.
  await clickByText(driver, '.breadcrumb-link', '1 Nephi');
  await findByText(driver, '.chapter-grid-title', '1 Nephi');
  assert.deepEqual(await texts(driver, '.verse-line'), []);
  await clickByText(driver, '.book-list-back', 'Back');
  await find(driver, '.welcome-home');
  assert.deepEqual(await texts(driver, '.book-list-back'), []);
  assert.deepEqual(await texts(driver, '.book-list-item.active'), []);
});

test('"Continue reading" opens the last chapter read after a restart', async (t) => {
  const program = await startProgram(t);
  await clickByText(program.driver, '.book-list-item-name', 'Alma');
  await clickByText(program.driver, '.chapter-grid-btn', '32');
  await waitForChapter(program.driver, 'Alma 32');

  await program.restart();
  const { driver } = program;
  const resume = await find(driver, '.home-resume');
  assert.deepEqual(await texts(driver, '.home-resume .home-card-label'), ['Continue reading']);
  assert.deepEqual(await texts(driver, '.home-resume .home-card-ref'), ['Alma 32']);
  await resume.click();
  await waitForChapter(driver, 'Alma 32');
  assert.deepEqual(await texts(driver, '.volume-nav-tab.active'), ['BOOK OF MORMON']);
});

test('when the books cannot be read, each tab lists its fallback books', async (t) => {
  const { driver } = await startProgram(t, {
    prepare: (sandbox) => prepareWorkingCopy(sandbox, 'ALTER TABLE books RENAME TO books_unreadable;'),
  });
  assert.deepEqual(await waitForTexts(driver, '.book-list-item-name', BOOK_OF_MORMON), BOOK_OF_MORMON);
  // Fallback entries know no chapter counts.
  assert.deepEqual(await texts(driver, '.book-list-item-chapters'), []);

  await clickByText(driver, '.volume-nav-tab', 'BIBLE');
  await findByText(driver, '.book-list-item-name', 'Genesis');
  const bible = await texts(driver, '.book-list-item-name');
  assert.equal(bible.length, 66);
  assert.deepEqual([bible[0], bible[38], bible[39], bible[65]], ['Genesis', 'Malachi', 'Matthew', 'Revelation']);

  // Without a count an entry opens its chapter 1 at once, which this database cannot serve either.
  await clickByText(driver, '.book-list-item-name', 'Genesis');
  await findByText(driver, '.error-banner', 'Unable to load chapter. The backend may not be running.');
});
