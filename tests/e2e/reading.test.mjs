import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { test } from 'node:test';
import { Key } from 'selenium-webdriver';
import { waitUntil } from './support/app.mjs';
import {
  clickByText,
  find,
  findByText,
  prepareWorkingCopy,
  search,
  startProgram,
  texts,
  verseLine,
  waitFor,
  waitForChapter,
  waitForToast,
} from './support/page.mjs';

// Alma 32:21 holds the word "knowledge" once.
const ALMA_32_21 =
  'And now as I said concerning faith—faith is not to have a perfect knowledge of things; ' +
  'therefore if ye have faith ye hope for things which are not seen, which are true.';

async function openAlma32(driver) {
  await search(driver, 'Alma 32');
  await waitForChapter(driver, 'Alma 32');
}

/** Selects `word` inside the text of verse 21 and releases the mouse there, as a user's selection would. */
function selectWordInVerse21(driver, word) {
  return driver.executeScript(
    `const line = document.querySelector('.verse-line[data-verse-number="21"]');
     const walker = document.createTreeWalker(line.querySelector('.verse-text'), NodeFilter.SHOW_TEXT);
     const range = document.createRange();
     for (let node = walker.nextNode(); node; node = walker.nextNode()) {
       const at = node.data.indexOf(arguments[0]);
       if (at < 0) continue;
       range.setStart(node, at);
       range.setEnd(node, at + arguments[0].length);
       break;
     }
     getSelection().removeAllRanges();
     getSelection().addRange(range);
     line.dispatchEvent(new MouseEvent('mouseup', { bubbles: true }));`,
    word,
  );
}

/** The highlight spans of verse 21: [classes, text] from the outside in. */
const highlightSpansOfVerse21 = (driver) =>
  driver.executeScript(
    `return [...document.querySelectorAll('.verse-line[data-verse-number="21"] [class*="verse-highlighted-"]')]
       .map((span) => [span.className, span.textContent]);`,
  );

test('a typed reference opens its chapter and flashes the verse', async (t) => {
  const { driver } = await startProgram(t);
  // The flash lasts 1.8 s: an observer records it whenever it comes.
  await driver.executeScript(`
    window.__flashed = [];
    new MutationObserver((changes) => {
      for (const change of changes)
        if (change.target.classList.contains('verse-flash')) window.__flashed.push(change.target.dataset.verseNumber);
    }).observe(document.body, { subtree: true, attributes: true, attributeFilter: ['class'] });`);
  await search(driver, 'Alma 32:21');
  await waitForChapter(driver, 'Alma 32');
  await waitFor(driver, 'the flash of verse 21', "return window.__flashed.includes('21')");
  assert.deepEqual([...new Set(await driver.executeScript('return window.__flashed'))], ['21']);
  // Brought into the middle of the main area, then the flash ends.
  await waitFor(
    driver,
    'verse 21 in view',
    `const box = document.querySelector('.verse-line[data-verse-number="21"]').getBoundingClientRect();
     const area = document.querySelector('.app-content').getBoundingClientRect();
     return box.top >= area.top && box.bottom <= area.bottom;`,
  );
  await waitFor(driver, 'the flash to end', "return document.querySelector('.verse-flash') === null");
  assert.equal(await (await find(driver, '.search-input')).getAttribute('value'), '');
  assert.deepEqual(await texts(driver, '.search-dropdown'), []);
});

test('a common word shows eight results in the drop-down and all of them in the results view', async (t) => {
  const { driver } = await startProgram(t);
  await search(driver, 'faith');
  await find(driver, '.search-dropdown');
  await find(driver, '.search-results-list .search-result-card');
  assert.equal((await texts(driver, '.search-results-list .search-result-card')).length, 100);
  assert.equal((await texts(driver, '.search-dropdown .search-result-item')).length, 8);
  assert.deepEqual(await texts(driver, '.search-dropdown-footer'), [
    'Showing 8 of 100 results — see full list below',
  ]);
  assert.deepEqual(await texts(driver, '.app-content .verse-header'), ['Search Results']);
  assert.deepEqual(await texts(driver, '.search-result-count'), ['100 verses found']);
  assert.deepEqual(await texts(driver, '.book-list-title'), ['Results (100)']);
  for (const text of await texts(driver, '.search-result-text')) assert.match(text, /faith/i);

  // Picking a drop-down entry opens its chapter.
  const [reference] = await texts(driver, '.search-dropdown .search-result-item .search-result-ref');
  await (await find(driver, '.search-dropdown .search-result-item')).click();
  const [, book, chapter] = /^(.+) (\d+):\d+$/.exec(reference);
  await waitForChapter(driver, `${book} ${chapter}`);
});

test('a whole-verse and a one-word highlight survive a restart, and My Study lists them and opens their chapter', async (t) => {
  const program = await startProgram(t);
  let { driver } = program;
  await openAlma32(driver);
  await (await verseLine(driver, 21)).click();
  await (await find(driver, '.verse-toolbar .color-btn.gold')).click();
  await waitForToast(driver, 'Highlight saved');
  assert.deepEqual(await highlightSpansOfVerse21(driver), [['verse-highlighted-gold', ALMA_32_21]]);

  await selectWordInVerse21(driver, 'knowledge');
  // The word carries no highlight of its own, so no colour is marked for it.
  await find(driver, '.verse-toolbar');
  assert.deepEqual(await texts(driver, '.verse-toolbar .color-btn.current'), []);
  await (await find(driver, '.verse-toolbar .color-btn.sky')).click();
  const spans = [
    ['verse-highlighted-gold', ALMA_32_21],
    ['verse-highlight-inline verse-highlighted-sky', 'knowledge'],
  ];
  await waitFor(driver, 'the sky highlight', "return document.querySelector('.verse-highlighted-sky') !== null");
  assert.deepEqual(await highlightSpansOfVerse21(driver), spans);

  await program.restart();
  driver = program.driver;
  await openAlma32(driver);
  await find(driver, '.verse-line[data-verse-number="21"] .verse-highlighted-sky');
  assert.deepEqual(await highlightSpansOfVerse21(driver), spans);

  await (await find(driver, '[title="My Study"]')).click();
  await find(driver, '.study-item[data-highlight-id]');
  const entries = await driver.executeScript(`
    return [...document.querySelectorAll('.study-item[data-highlight-id]')].map((item) => [
      item.style.borderLeftColor,
      item.querySelector('.study-item-reference').textContent,
      item.querySelector('.study-item-text').textContent,
    ]).sort();`);
  const shortened = `${ALMA_32_21.slice(0, 150).trimEnd()}...`;
  assert.deepEqual(entries, [
    ['rgb(107, 163, 190)', 'Alma 32:21', shortened],
    ['rgb(197, 165, 90)', 'Alma 32:21', shortened],
  ]);
  await (await find(driver, '.study-item[data-highlight-id]')).click();
  await waitForChapter(driver, 'Alma 32');
  await find(driver, '.verse-line[data-verse-number="21"] .verse-highlighted-sky');
});

test('a note is added, edited, found in My Study and deleted', async (t) => {
  const { driver } = await startProgram(t);
  await openAlma32(driver);
  await (await verseLine(driver, 21)).click();
  await find(driver, '.verse-line.verse-active[data-verse-number="21"]');
  await (await find(driver, '.verse-toolbar [title="Add note"]')).click();
  const area = await find(driver, '.note-editor-textarea');
  await waitFor(driver, 'the editor to take the focus', "return document.activeElement?.className === 'note-editor-textarea'");
  assert.equal(await (await find(driver, '.note-editor-save')).isEnabled(), false);
  assert.deepEqual(await texts(driver, '.note-editor-delete'), []);
  await area.sendKeys('  Faith is a seed.  ');
  await (await find(driver, '.note-editor-save')).click();
  await waitForToast(driver, 'Note saved');
  await find(driver, '.verse-line[data-verse-number="21"] .note-marker');
  assert.deepEqual(await texts(driver, '.note-editor'), []);

  // The marker opens the note again; an edit replaces its text.
  await (await find(driver, '.note-marker')).click();
  const editor = await find(driver, '.note-editor-textarea');
  assert.equal(await editor.getAttribute('value'), 'Faith is a seed.');
  await editor.clear();
  await editor.sendKeys('Faith grows like a seed.');
  await (await find(driver, '.note-editor-save')).click();
  await waitForToast(driver, 'Note updated');

  await (await find(driver, '[title="My Study"]')).click();
  await clickByText(driver, '.study-tab', 'Notes');
  await find(driver, '.study-item[data-note-id]');
  assert.deepEqual(await texts(driver, '.study-item[data-note-id] .study-item-reference'), ['Alma 32:21']);
  assert.deepEqual(await texts(driver, '.study-item-note'), ['Faith grows like a seed.']);
  await (await find(driver, '.study-item[data-note-id]')).click();
  await waitForChapter(driver, 'Alma 32');

  await (await find(driver, '.verse-line[data-verse-number="21"] .note-marker')).click();
  assert.equal(await (await find(driver, '.note-editor-textarea')).getAttribute('value'), 'Faith grows like a seed.');
  await (await find(driver, '.note-editor-delete')).click();
  await waitForToast(driver, 'Note deleted');
  assert.deepEqual(await texts(driver, '.note-marker'), []);
  await (await find(driver, '[title="My Study"]')).click();
  await clickByText(driver, '.study-tab', 'Notes');
  await findByText(driver, '.study-empty-title', 'No notes yet');
});

test('copying puts the verse, or the selected words, with its reference on the clipboard', async (t) => {
  const { driver } = await startProgram(t);
  await openAlma32(driver);
  const cases = [
    { select: () => verseLine(driver, 21).then((line) => line.click()), toast: 'Verse copied', text: ALMA_32_21 },
    { select: () => selectWordInVerse21(driver, 'knowledge'), toast: 'Selection copied', text: 'knowledge' },
  ];
  for (const { select, toast, text } of cases) {
    await select();
    await (await find(driver, '.verse-toolbar [title="Copy verse"]')).click();
    assert.equal(await waitForToast(driver, toast), 'toast toast-success');
    assert.deepEqual(await texts(driver, '.verse-toolbar'), []);
    // Pasted into the search input, the clipboard shows what was copied.
    const input = await find(driver, '.search-input');
    await input.clear();
    await input.sendKeys(Key.CONTROL, 'v');
    await waitUntil(async () => (await input.getAttribute('value')) !== '', 'the paste');
    assert.equal(await input.getAttribute('value'), `${text} — Alma 32:21`);
  }
});

test('a related talk whose address is not a web address shows a plain title', async (t) => {
  const { driver, sandbox } = await startProgram(t, {
    prepare: (folders) =>
      prepareWorkingCopy(
        folders,
        `INSERT INTO talks (id, speaker, title, date, conference, url, summary) VALUES
           (1, 'A. Speaker', 'Plant the Seed', '2021-04-03', 'April 2021', 'javascript:alert(1)', 'Faith as a seed.'),
           (2, 'B. Speaker', 'Nourish the Word', '2019-10-05', 'October 2019', 'https://example.org/talks/nourish', NULL);
         INSERT INTO talk_scripture_refs (talk_id, book_title, chapter) VALUES (1, 'Alma', 32), (2, 'Alma', 32);`,
      ),
  });
  await openAlma32(driver);
  await find(driver, '.related-list');
  assert.match((await texts(driver, '.related-header'))[0], /Related Talks \(2\)/);
  const talks = await driver.executeScript(`
    return [...document.querySelectorAll('.related-talk')].map((talk) => ({
      title: talk.querySelector('.talk-title').textContent,
      link: talk.querySelector('.talk-title .talk-link')?.textContent ?? null,
      anchors: talk.querySelectorAll('a').length,
      meta: talk.querySelector('.talk-meta').textContent,
    }));`);
  assert.deepEqual(talks, [
    { title: 'Plant the Seed', link: null, anchors: 0, meta: 'A. Speaker — April 2021' },
    { title: 'Nourish the Word', link: 'Nourish the Word', anchors: 0, meta: 'B. Speaker — October 2019' },
  ]);

  // Clicking the plain title hands nothing on; the web address goes to the browser.
  await clickByText(driver, '.talk-title', 'Plant the Seed');
  await clickByText(driver, '.talk-link', 'Nourish the Word');
  const opened = path.join(sandbox.root, 'opened-urls');
  await waitUntil(() => readFile(opened, 'utf8').then(Boolean, () => false), 'the opened address');
  assert.equal(await readFile(opened, 'utf8'), 'https://example.org/talks/nourish\n');
});
