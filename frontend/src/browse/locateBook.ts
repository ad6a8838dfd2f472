import { CommandClient } from '../api/commands';
import type { SidebarEntry } from './entries';
import { loadBookList } from './loadBookList';
import { tabVolumes, type TabKey, type VolumeTabKey } from './tabs';

/** Where a book lives in the browsing path: its volume tab, that tab's book list and its entry there. */
export interface BookPlace {
  tab: VolumeTabKey;
  books: SidebarEntry[];
  entry: SidebarEntry;
}

export function tabOfVolume(abbreviation: string): VolumeTabKey | null {
  const tabs = Object.keys(tabVolumes) as VolumeTabKey[];
  return tabs.find((tab) => tabVolumes[tab].includes(abbreviation)) ?? null;
}

/**
 * Finds a chapter's book in the library, however the chapter was opened: in
 * the book list shown (when it is of the book's volume), otherwise in the
 * book list of the tab that holds the book's volume. Null when the library
 * cannot tell (an unknown volume, a book its list lacks, a failing command).
 */
export async function locateBook(
  bookTitle: string,
  volumeTitle: string,
  shown: { tab: TabKey; books: SidebarEntry[] },
): Promise<BookPlace | null> {
  const here = shown.books.find((entry) => entry.title === bookTitle && entry.volume_title === volumeTitle);
  if (here && shown.tab in tabVolumes) return { tab: shown.tab as VolumeTabKey, books: shown.books, entry: here };
  try {
    const volumes = await CommandClient.getVolumes();
    const abbreviation = volumes.find((volume) => volume.title === volumeTitle)?.abbreviation;
    const tab = abbreviation ? tabOfVolume(abbreviation) : null;
    if (!tab) return null;
    const books = await loadBookList(tab);
    const entry = books.find((book) => book.title === bookTitle);
    return entry ? { tab, books, entry } : null;
  } catch {
    return null;
  }
}
