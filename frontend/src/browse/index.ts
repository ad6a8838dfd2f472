// The library: volume tabs, book lists and chapter grid, and the book lists' loading and entries.
export { BookList } from './BookList';
export { ChapterGrid } from './ChapterGrid';
export { chapterOfNumberedEntry, hymnalEntries, referenceEntry, type SidebarEntry } from './entries';
export { loadBookList } from './loadBookList';
export { locateBook } from './locateBook';
export { HYMNS_TAB, repairTabOrder, START_TAB, type TabKey, type VolumeTabKey } from './tabs';
export { VolumeNav } from './VolumeNav';
