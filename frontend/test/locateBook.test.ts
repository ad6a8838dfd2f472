import { describe, expect, it } from 'vitest';
import type { BookRecord } from '../src/api/types';
import type { SidebarEntry } from '../src/browse/entries';
import type { TabKey } from '../src/browse/tabs';
import { locateBook } from '../src/browse/locateBook';
import { installBridge, type CommandHandler } from './fakeBridge';

const book = (id: number, title: string, volume_title: string, num_chapters = 10): BookRecord => ({
  id,
  title,
  book_order: id,
  num_chapters,
  volume_title,
});

const bom = [book(1, '1 Nephi', 'Book of Mormon'), book(9, 'Alma', 'Book of Mormon', 63)];
const library: Record<string, CommandHandler> = {
  get_volumes: () => [
    { id: 1, title: 'Old Testament', abbreviation: 'ot', description: null },
    { id: 2, title: 'New Testament', abbreviation: 'nt', description: null },
    { id: 3, title: 'Book of Mormon', abbreviation: 'bom', description: null },
    { id: 9, title: 'Other Volume', abbreviation: 'other', description: null },
  ],
  get_books: ({ volume }) =>
    ({ ot: [book(100, 'Genesis', 'Old Testament', 50)], nt: [book(143, 'John', 'New Testament', 21)], bom })[
      volume as string
    ] ?? [],
};

describe('locateBook', () => {
  it.each<[string, string, string, { tab: TabKey; books: SidebarEntry[] }, Record<string, CommandHandler>, [string, number, number] | null, string[]]>([
    ['a book of the list shown', 'Alma', 'Book of Mormon', { tab: 'BOOK OF MORMON', books: bom }, {}, ['BOOK OF MORMON', 9, 2], []],
    ['a book of another tab', 'John', 'New Testament', { tab: 'BOOK OF MORMON', books: bom }, {}, ['BIBLE', 143, 2], ['get_volumes', 'get_books', 'get_books']],
    ['a book of the tab shown whose list is the fallback one', 'Alma', 'Book of Mormon', { tab: 'BOOK OF MORMON', books: [{ ...bom[1], id: 8, num_chapters: null, volume_title: 'BOOK OF MORMON' }] }, {}, ['BOOK OF MORMON', 9, 2], ['get_volumes', 'get_books']],
    ['a volume no tab shows', 'Alma', 'Other Volume', { tab: 'BOOK OF MORMON', books: bom }, {}, null, ['get_volumes']],
    ['a title its volume lacks', 'Moses', 'Old Testament', { tab: 'HYMNS', books: [] }, {}, null, ['get_volumes', 'get_books', 'get_books']],
    ['an unreadable volume list', 'John', 'New Testament', { tab: 'BOOK OF MORMON', books: bom }, { get_volumes: () => Promise.reject('database is locked') }, null, ['get_volumes']],
  ])('finds %s', async (_label, title, volume, shown, failing, expected, calls) => {
    const bridge = installBridge({ ...library, ...failing });
    const place = await locateBook(title, volume, shown);
    expect(place && [place.tab, place.entry.id, place.books.length]).toEqual(expected);
    expect(bridge.calls.map((call) => call.cmd)).toEqual(calls);
  });
});
