import { beforeEach, describe, expect, it } from 'vitest';
import { loadTabOrder } from '../src/app/storage';
import { chapterOfNumberedEntry, hymnalEntries } from '../src/browse/entries';
import { fallbackBooks } from '../src/browse/fallbackBooks';
import { fallbackHymns } from '../src/browse/fallbackHymns';
import { defaultTabOrder, moveTab } from '../src/browse/tabs';

const [bom, bible, dc, pgp, coptic, dss, russian, aw, hymns] = defaultTabOrder;

describe('stored tab order', () => {
  beforeEach(() => localStorage.clear());

  it.each<[string, string | null, readonly string[]]>([
    ['absent', null, defaultTabOrder],
    ['not JSON', '[BIBLE', defaultTabOrder],
    ['not an array', '{"BIBLE":1}', defaultTabOrder],
    ['a string', '"HYMNS"', defaultTabOrder],
    ['a custom order', JSON.stringify([hymns, aw, russian, dss, coptic, pgp, dc, bible, bom]), [hymns, aw, russian, dss, coptic, pgp, dc, bible, bom]],
    [
      'unknown, repeated and non-text keys dropped, missing ones appended',
      JSON.stringify([hymns, 'NOPE', bible, hymns, 3, null]),
      [hymns, bible, bom, dc, pgp, coptic, dss, russian, aw],
    ],
  ])('%s', (_label, stored, expected) => {
    if (stored !== null) localStorage.setItem('tabOrder', stored);
    expect(loadTabOrder()).toEqual(expected);
  });
});

describe('moving a tab', () => {
  it.each<[string, number, number, readonly string[]]>([
    ['first onto fourth', 0, 3, [bible, dc, pgp, bom, coptic, dss, russian, aw, hymns]],
    ['fourth onto first', 3, 0, [pgp, bom, bible, dc, coptic, dss, russian, aw, hymns]],
    ['onto itself', 2, 2, defaultTabOrder],
  ])('%s', (_label, from, to, expected) => {
    expect(moveTab(defaultTabOrder, from, to)).toEqual(expected);
  });
});

describe('numbered entries', () => {
  it.each([
    ['Section 76', { book: 'Doctrine and Covenants', chapter: 76 }],
    ['Official Declaration 2', { book: 'Official Declaration', chapter: 2 }],
    ['Section 7a', null],
    ['Section ', null],
    ['Sections 1', null],
    [' Section 1', null],
    ['Alma', null],
  ])('%s', (title, expected) => {
    expect(chapterOfNumberedEntry(title)).toEqual(expected);
  });
});

describe('fallback lists', () => {
  it.each(Object.entries({ [bom]: 15, [bible]: 66, [dc]: 140, [pgp]: 5, [coptic]: 13, [dss]: 13, [russian]: 14, [aw]: 13 }))(
    '%s has %i distinct titles',
    (tab, count) => {
      const titles = fallbackBooks[tab as keyof typeof fallbackBooks];
      expect(new Set(titles).size).toBe(count);
    },
  );

  it('has 115 distinct hymn titles, numbered from 1 while no hymn is loaded', () => {
    expect(new Set(fallbackHymns).size).toBe(115);
    const entries = hymnalEntries([]);
    expect(entries[0]).toMatchObject({ id: 0, title: fallbackHymns[0], book_order: 1, volume_title: 'Hymns' });
  });
});
