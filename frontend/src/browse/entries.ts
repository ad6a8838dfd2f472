import type { HymnRecord } from '../api/types';
import { fallbackBooks } from './fallbackBooks';
import { fallbackHymns } from './fallbackHymns';
import type { VolumeTabKey } from './tabs';

/** One entry of the sidebar's book list; rows of `get_books` serve as entries unchanged. */
export interface SidebarEntry {
  id: number;
  title: string;
  abbreviation?: string | null;
  long_title?: string | null;
  num_chapters: number | null;
  book_order: number | null;
  volume_title: string | null;
}

export function fallbackEntries(tab: VolumeTabKey): SidebarEntry[] {
  return fallbackBooks[tab].map((title, i) => ({
    id: i,
    title,
    abbreviation: null,
    long_title: null,
    num_chapters: null,
    book_order: i,
    volume_title: tab,
  }));
}

/** The stand-alone entry of a book opened by reference, wherever it lives. */
export function referenceEntry(title: string): SidebarEntry {
  return { id: 0, title, abbreviation: null, long_title: null, num_chapters: null, book_order: null, volume_title: null };
}

/** Hymnal entries: one per loaded hymn, identified by hymn number, or the fallback titles by position. */
export function hymnalEntries(hymns: readonly HymnRecord[]): SidebarEntry[] {
  if (hymns.length === 0) {
    return fallbackHymns.map((title, i) => ({
      id: i,
      title,
      abbreviation: null,
      long_title: null,
      num_chapters: null,
      book_order: i + 1,
      volume_title: 'Hymns',
    }));
  }
  return hymns.map((hymn) => ({
    id: hymn.hymn_number,
    title: `${hymn.hymn_number} ${hymn.title}`.trim(),
    abbreviation: null,
    long_title: hymn.author,
    num_chapters: null,
    book_order: hymn.hymn_number,
    volume_title: 'Hymns',
  }));
}

const numberedEntry = /^(Section|Official Declaration) (\d+)$/;

/**
 * "Section n" and "Official Declaration n" entries stand for one chapter of a
 * larger book; this names that book and chapter, or null for any other title.
 */
export function chapterOfNumberedEntry(title: string): { book: string; chapter: number } | null {
  const match = numberedEntry.exec(title);
  if (!match) return null;
  const book = match[1] === 'Section' ? 'Doctrine and Covenants' : 'Official Declaration';
  return { book, chapter: Number(match[2]) };
}
