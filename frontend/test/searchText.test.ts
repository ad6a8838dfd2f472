import { describe, expect, it } from 'vitest';
import { MAX_SEARCH_CHARACTERS, searchText } from '../src/search/searchText';

/** Words of `size` letters, each followed by one blank, filling `count` characters. */
const words = (size: number, count: number) => ('x'.repeat(size) + ' ').repeat(count).slice(0, count);

describe('searchText', () => {
  it.each<[string, string, string]>([
    ['a short text', 'faith hope charity', 'faith hope charity'],
    ['exactly the allowance', words(9, 500), words(9, 500)],
    ['a blank right after the allowance', `${'y'.repeat(500)} next`, 'y'.repeat(500)],
    ['a blank as the last kept character', `${words(9, 499)} seed`, `${words(9, 499)} `],
    ['a word across the allowance', `${words(9, 490)}faithfulness`, words(9, 490)],
    ['a first word longer than the allowance', 'z'.repeat(600), 'z'.repeat(500)],
    ['an ideographic space as the boundary', `${'a'.repeat(300)}\u3000${'b'.repeat(300)}`, `${'a'.repeat(300)}\u3000`],
    ['a next line (U+0085) as the boundary', `${'a'.repeat(300)}\u0085${'b'.repeat(300)}`, `${'a'.repeat(300)}\u0085`],
  ])('%s', (_, text, sent) => {
    expect(searchText(text)).toBe(sent);
  });

  it('counts characters, not UTF-16 units', () => {
    // 400 letters outside the basic plane are 800 units but only 400 characters.
    const astral = '𝔄'.repeat(400);
    const within = `${astral} ${'𝔅'.repeat(50)} more words here`;
    expect(searchText(within)).toBe(within);
    expect([...searchText(`${astral} ${'𝔅'.repeat(200)}`)]).toHaveLength(401);
  });

  it('never sends more than the allowance', () => {
    for (const size of [1, 4, 7, 13, 499]) {
      const sent = searchText(words(size, 2000));
      expect([...sent].length).toBeLessThanOrEqual(MAX_SEARCH_CHARACTERS);
      expect(sent.trim().split(' ').every((word) => word.length === size)).toBe(true);
    }
  });
});
