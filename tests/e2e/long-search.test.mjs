// A search longer than the 500 characters the program reads still finds its
// words: the page sends whole words only, never a word cut in two.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { find, search, startProgram, texts } from './support/page.mjs';

test('a search of real words past 500 characters finds what its words find', async (t) => {
  const { driver } = await startProgram(t);
  // "faith " six times over runs the 500th character into the middle of a "faith".
  const long = 'faith '.repeat(100).trim();
  await search(driver, long);
  await find(driver, '.search-results-list .search-result-card');
  const [count] = await texts(driver, '.search-result-count');
  assert.match(count, /^[1-9]\d* verses? found$/);
});
