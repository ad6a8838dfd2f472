import assert from 'node:assert/strict';
import { test } from 'node:test';
import { invoke } from './support/app.mjs';
import {
  clickByText,
  find,
  findByText,
  saveScreenshot,
  search,
  startProgram,
  texts,
  waitForChapter,
  waitForTexts,
  waitForVerseInView,
} from './support/page.mjs';

/**
 * The chapter shown is Alma 32, and the reader treats it as a chapter of the
 * book Alma wherever it came from: the breadcrumb names its volume, the
 * sidebar marks the book, the chapter bar leads on and back, and the book link
 * opens the book's chapters.
 */
async function assertAlma32FullyNavigable(driver) {
  await waitForChapter(driver, 'Alma 32');
  assert.deepEqual(await waitForTexts(driver, '.verse-breadcrumb > *', ['BOOK OF MORMON', '›', 'Alma', '›', 'Chapter 32']), [
    'BOOK OF MORMON', '›', 'Alma', '›', 'Chapter 32',
  ]);
  assert.deepEqual(await texts(driver, '.volume-nav-tab.active'), ['BOOK OF MORMON']);
  assert.deepEqual(await waitForTexts(driver, '.book-list-item.active .book-list-item-name', ['Alma']), ['Alma']);
  assert.deepEqual(await texts(driver, '.chapter-nav-info'), ['Chapter 32 of 63']);

  await clickByText(driver, '.chapter-nav-btn', 'Next Chapter →');
  await waitForChapter(driver, 'Alma 33');
  await clickByText(driver, '.chapter-nav-btn', '← Previous Chapter');
  await waitForChapter(driver, 'Alma 32');
  await clickByText(driver, '.breadcrumb-link', 'Alma');
  await findByText(driver, '.chapter-grid-title', 'Alma');
  assert.equal((await texts(driver, '.chapter-grid-btn')).length, 63);
}

async function verseId(driver, book, chapter, number) {
  const { ok } = await invoke(driver, 'get_chapter', { book, chapter });
  return ok.find((verse) => verse.verse_number === number).id;
}

test('a typed reference opens a chapter with its chapter bar and book link', async (t) => {
  const { driver } = await startProgram(t);
  await search(driver, 'Alma 32:21');
  await waitForVerseInView(driver);
  await assertAlma32FullyNavigable(driver);
});

test('"Continue reading" opens a chapter with its chapter bar and book link', async (t) => {
  const program = await startProgram(t);
  await invoke(program.driver, 'save_reading_progress', { volumeAbbr: 'BOOK OF MORMON', bookTitle: 'Alma', chapter: 32 });
  await program.restart();
  await (await find(program.driver, '.home-resume')).click();
  await assertAlma32FullyNavigable(program.driver);
});

test('a My Study entry opens a chapter with its chapter bar and book link', async (t) => {
  const { driver } = await startProgram(t);
  await invoke(driver, 'add_highlight', { verseId: await verseId(driver, 'Alma', 32, 21), color: 'gold' });
  await (await find(driver, '[title="My Study"]')).click();
  await (await find(driver, '.study-item[data-highlight-id]')).click();
  await assertAlma32FullyNavigable(driver);
});

test('a chapter of another volume shows under its own volume, with its book marked', async (t) => {
  const { driver } = await startProgram(t);
  await search(driver, 'John 3:16');
  await waitForChapter(driver, 'John 3');
  assert.deepEqual(await waitForTexts(driver, '.verse-breadcrumb > *', ['BIBLE', '›', 'John', '›', 'Chapter 3']), [
    'BIBLE', '›', 'John', '›', 'Chapter 3',
  ]);
  assert.deepEqual(await texts(driver, '.volume-nav-tab.active'), ['BIBLE']);
  assert.deepEqual(await texts(driver, '.book-list-item.active .book-list-item-name'), ['John']);
  // Scrolled into the sidebar's view, far down the Bible's 66 books.
  const inView = await driver.executeScript(`
    const item = document.querySelector('.book-list-item.active').getBoundingClientRect();
    const list = document.querySelector('.book-list-items').getBoundingClientRect();
    return item.top >= list.top && item.bottom <= list.bottom;`);
  assert.equal(inView, true);
  await saveScreenshot(driver, 'reader-other-volume');
  await clickByText(driver, '.chapter-nav-btn', 'Next Chapter →');
  await waitForChapter(driver, 'John 4');
});

test('a volume tab without books in the library says so', async (t) => {
  const { driver } = await startProgram(t);
  await clickByText(driver, '.volume-nav-tab', 'COPTIC');
  assert.deepEqual(await waitForTexts(driver, '.book-list-empty', ['No books in this volume yet.']), ['No books in this volume yet.']);
  assert.deepEqual(await texts(driver, '.book-list-item'), []);
  await saveScreenshot(driver, 'empty-volume');
  // Back on a volume with books, the list is there again.
  await clickByText(driver, '.volume-nav-tab', 'BOOK OF MORMON');
  await findByText(driver, '.book-list-item-name', 'Alma');
  assert.deepEqual(await texts(driver, '.book-list-empty'), []);
});

test('a search without hits says so and clears the results of the one before', async (t) => {
  const { driver } = await startProgram(t);
  await clickByText(driver, '.book-list-item-name', 'Alma');
  await clickByText(driver, '.chapter-grid-btn', '32');
  await waitForChapter(driver, 'Alma 32');

  await search(driver, 'faith');
  await find(driver, '.search-results-list .search-result-card');
  assert.deepEqual(await texts(driver, '.book-list-item.active'), []);
  // The drop-down's last line is in sight without scrolling it.
  const footerShown = await driver.executeScript(`
    const list = document.querySelector('.search-dropdown').getBoundingClientRect();
    const footer = document.querySelector('.search-dropdown-footer').getBoundingClientRect();
    return footer.height > 0 && footer.top >= list.top && footer.bottom <= list.bottom;`);
  assert.equal(footerShown, true);

  await search(driver, 'zyzzogeton');
  await findByText(driver, '.search-result-count', 'No verses found');
  assert.deepEqual(await texts(driver, '.search-result-card'), []);
  assert.deepEqual(await texts(driver, '.book-list-title'), ['Results (0)']);
  assert.deepEqual(await texts(driver, '.search-dropdown'), []);
  assert.deepEqual(await texts(driver, '.book-list-item.active'), []);
  await saveScreenshot(driver, 'search-no-hits');
});

test('"Continue reading" names the chapter read last, also of two read within one second', async (t) => {
  const program = await startProgram(t);
  const { driver } = program;
  await clickByText(driver, '.book-list-item-name', 'Alma');
  await clickByText(driver, '.chapter-grid-btn', '32');
  await waitForChapter(driver, 'Alma 32');
  // Two chapters read in quick succession; repeated on the rare run whose
  // two saves fall on either side of a second's turn.
  let chapter = 32;
  for (let attempt = 0; attempt < 5; attempt += 1) {
    await clickByText(driver, '.chapter-nav-btn', 'Next Chapter →');
    chapter += 1;
    await waitForChapter(driver, `Alma ${chapter}`);
    // Study commands are served in arrival order: the save sent with the chapter comes first.
    const { ok: progress } = await invoke(driver, 'get_reading_progress', {});
    const times = Object.fromEntries(progress.map((row) => [row.chapter, row.last_read]));
    if (times[chapter] === times[chapter - 1]) break;
  }
  await program.restart();
  await find(program.driver, '.home-resume');
  assert.deepEqual(await texts(program.driver, '.home-resume .home-card-ref'), [`Alma ${chapter}`]);
});
