import { useEffect, useRef, useState } from 'preact/hooks';
import { CommandClient } from '../api/commands';
import type { HymnDetail, HymnRecord, VerseRecord } from '../api/types';
import { chapterOfNumberedEntry, referenceEntry, type SidebarEntry } from '../browse/entries';
import { loadBookList } from '../browse/loadBookList';
import { applyStoredVerseSize } from '../settings/verseSize';
import { HYMNS_TAB, START_TAB, type TabKey } from '../browse/tabs';
import {
  isSetupCompleted,
  isTutorialCompleted,
  loadTabOrder,
  markSetupCompleted,
  markTutorialCompleted,
  saveTabOrder,
} from './storage';
import { useTheme } from './useTheme';
import { useTtsBanner } from './useTtsBanner';

export type View = 'books' | 'chapters' | 'verses' | 'search' | 'hymns' | 'study' | 'settings' | 'journey';

export const CHAPTER_LOAD_FAILED = 'Unable to load chapter. The backend may not be running.';
export const REFERENCE_LOAD_FAILED = 'Unable to load chapter.';
/** `get_chapter` answers no verses when no book has the title or the chapter does not exist. */
export const CHAPTER_NOT_FOUND = 'Unable to load chapter.';
export const HYMN_LOAD_FAILED = 'Unable to load hymn. The backend may not be running.';
export const HYMN_NOT_LOADED = 'Hymn data not available from backend.';

interface ChapterRequest {
  title: string;
  chapter: number;
  /** The sidebar entry that is selected once the chapter shows. */
  book: SidebarEntry;
  /** Opened by reference: scrolls to `verse` instead of to the top, with its own error text. */
  byReference: boolean;
  verse?: number | null;
}

/**
 * The page-wide state of `App` and every handler through which the views
 * navigate.
 *
 * Loads are asynchronous and not cancellable, so each navigation takes a new
 * number from `navigation`; a load whose number is no longer current was
 * abandoned by a newer navigation and its answer changes nothing, `loading`
 * included. The book and hymn lists belong to the tab and are abandoned only
 * by a newer tab change (`tabLoad`).
 */
export function useAppState() {
  const [activeTab, setActiveTab] = useState<TabKey>(START_TAB);
  const [tabOrder, setTabOrder] = useState<TabKey[]>(loadTabOrder);
  const [books, setBooks] = useState<SidebarEntry[]>([]);
  const [selectedBook, setSelectedBook] = useState<SidebarEntry | null>(null);
  const [selectedChapter, setSelectedChapter] = useState<number | null>(null);
  const [verses, setVerses] = useState<VerseRecord[]>([]);
  const [scrollToVerse, setScrollToVerse] = useState<number | null>(null);
  const [searchResults, setSearchResults] = useState<VerseRecord[]>([]);
  const [view, setView] = useState<View>('books');
  const [loading, setLoading] = useState(false);
  const [errorText, setErrorText] = useState<string | null>(null);
  const [hymnList, setHymnList] = useState<HymnRecord[]>([]);
  const [selectedHymn, setSelectedHymn] = useState<HymnDetail | null>(null);
  const [aiPanelOpen, setAiPanelOpen] = useState(false);
  const [showTutorial, setShowTutorial] = useState(() => !isTutorialCompleted());
  const [showFirstRun, setShowFirstRun] = useState(() => !isSetupCompleted());
  const ttsBanner = useTtsBanner();
  const { theme, setTheme, isDark } = useTheme();
  const contentRef = useRef<HTMLElement>(null);

  const navigation = useRef(0);
  const tabLoad = useRef(0);

  /** Abandons whatever load is running; the caller's own load may set `loading` again. */
  const beginNavigation = (): number => {
    navigation.current += 1;
    setLoading(false);
    return navigation.current;
  };
  const isCurrent = (token: number) => navigation.current === token;

  const loadTab = (tab: TabKey) => {
    const token = beginNavigation();
    tabLoad.current = token;
    setBooks([]);
    setSelectedBook(null);
    setSelectedChapter(null);
    setVerses([]);
    setSearchResults([]);
    setSelectedHymn(null);
    setErrorText(null);
    if (tab === HYMNS_TAB) {
      setView('hymns');
      CommandClient.getHymns()
        .catch((): HymnRecord[] => [])
        .then((rows) => {
          if (tabLoad.current === token) setHymnList(rows);
        });
      return;
    }
    setView('books');
    setLoading(true);
    loadBookList(tab).then((entries) => {
      if (tabLoad.current !== token) return;
      setBooks(entries);
      if (isCurrent(token)) setLoading(false);
    });
  };

  const openChapter = async ({ title, chapter, book, byReference, verse }: ChapterRequest) => {
    const token = beginNavigation();
    const tab = activeTab;
    setLoading(true);
    setErrorText(null);
    if (byReference) setView('books');
    let answer: VerseRecord[];
    try {
      answer = await CommandClient.getChapter(title, chapter);
    } catch {
      if (!isCurrent(token)) return;
      setErrorText(byReference ? REFERENCE_LOAD_FAILED : CHAPTER_LOAD_FAILED);
      setLoading(false);
      return;
    }
    if (!isCurrent(token)) return;
    setLoading(false);
    if (answer.length === 0) {
      setErrorText(CHAPTER_NOT_FOUND);
      return;
    }
    setVerses(answer);
    setSelectedChapter(chapter);
    setSelectedBook(book);
    setView('verses');
    if (byReference) setScrollToVerse(verse ?? null);
    else if (contentRef.current) contentRef.current.scrollTop = 0;
    // Recorded only for a chapter that is actually shown, under the title it
    // was loaded by, so "Continue reading" can open it again.
    CommandClient.saveReadingProgress(tab, title, chapter, null).catch(() => undefined);
  };

  const openHymn = async (hymnNumber: number) => {
    const token = beginNavigation();
    setLoading(true);
    setErrorText(null);
    try {
      const hymn = await CommandClient.getHymn(hymnNumber);
      if (!isCurrent(token)) return;
      setSelectedHymn(hymn);
      setView('hymns');
    } catch {
      if (!isCurrent(token)) return;
      setErrorText(HYMN_LOAD_FAILED);
    }
    setLoading(false);
  };

  const navigateToReference = (title: string, chapter: number, verse?: number | null) =>
    openChapter({ title, chapter, book: referenceEntry(title), byReference: true, verse });

  const bookIndex = () => (selectedBook ? books.findIndex((entry) => entry.id === selectedBook.id) : -1);

  // The start: font size from the settings, then the first tab.
  useEffect(() => {
    void applyStoredVerseSize();
    loadTab(START_TAB);
  }, []);

  return {
    activeTab,
    tabOrder,
    books,
    selectedBook,
    selectedChapter,
    verses,
    scrollToVerse,
    searchResults,
    view,
    loading,
    errorText,
    hymnList,
    selectedHymn,
    aiPanelOpen,
    showTutorial,
    showFirstRun,
    ttsBanner,
    theme,
    isDark,
    contentRef,

    changeTab(tab: TabKey) {
      if (tab === activeTab) return;
      setActiveTab(tab);
      loadTab(tab);
    },

    reorderTabs(order: TabKey[]) {
      setTabOrder(order);
      saveTabOrder(order);
    },

    pickBook(entry: SidebarEntry) {
      setSelectedBook(entry);
      setSelectedChapter(null);
      setVerses([]);
      setErrorText(null);
      setSelectedHymn(null);
      const numbered = chapterOfNumberedEntry(entry.title);
      if (numbered) {
        void openChapter({ title: numbered.book, chapter: numbered.chapter, book: entry, byReference: false });
      } else if ((entry.num_chapters ?? 0) > 1) {
        beginNavigation();
        setView('chapters');
      } else {
        void openChapter({ title: entry.title, chapter: 1, book: entry, byReference: false });
      }
    },

    pickHymnalEntry(entry: SidebarEntry) {
      const row = hymnList.find((hymn) => hymn.hymn_number === entry.id);
      if (row) {
        void openHymn(row.hymn_number);
      } else {
        beginNavigation();
        setErrorText(HYMN_NOT_LOADED);
      }
    },

    pickChapter(chapter: number) {
      if (!selectedBook) return;
      setSelectedChapter(chapter);
      void openChapter({ title: selectedBook.title, chapter, book: selectedBook, byReference: false });
    },

    nextBook() {
      const index = bookIndex();
      if (index < 0 || index === books.length - 1) return;
      const next = books[index + 1];
      setSelectedBook(next);
      void openChapter({ title: next.title, chapter: 1, book: next, byReference: false });
    },

    prevBook() {
      const index = bookIndex();
      if (index <= 0) return;
      const previous = books[index - 1];
      setSelectedBook(previous);
      void openChapter({ title: previous.title, chapter: previous.num_chapters ?? 1, book: previous, byReference: false });
    },

    backToBooks() {
      beginNavigation();
      setSelectedBook(null);
      setSelectedChapter(null);
      setVerses([]);
      setErrorText(null);
      setView('books');
    },

    backToChapters() {
      beginNavigation();
      setSelectedChapter(null);
      setVerses([]);
      setErrorText(null);
      setView('chapters');
    },

    navigateToReference(title: string, chapter: number, verse?: number | null) {
      void navigateToReference(title, chapter, verse);
    },

    verseScrolled() {
      setScrollToVerse(null);
    },

    selectVerseResult(verse: VerseRecord) {
      if (verse.book_title && verse.chapter_number) {
        void navigateToReference(verse.book_title, verse.chapter_number, verse.verse_number);
        return;
      }
      beginNavigation();
      setVerses([verse]);
      setView('search');
    },

    showSearchResults(results: VerseRecord[]) {
      setSearchResults(results);
      if (results.length === 0) return;
      beginNavigation();
      setVerses(results);
      setView('search');
    },

    openHymn(hymnNumber: number) {
      void openHymn(hymnNumber);
    },

    hymnBack() {
      beginNavigation();
      setSelectedHymn(null);
      setView('hymns');
    },

    /** The header's My Study and Settings buttons: a second press returns to the books. */
    toggleView(target: 'study' | 'settings') {
      beginNavigation();
      setView(view === target ? 'books' : target);
    },

    openJourney() {
      beginNavigation();
      setView('journey');
    },

    closeView() {
      beginNavigation();
      setView('books');
    },

    toggleAssistant() {
      setAiPanelOpen((open) => !open);
    },

    closeAssistant() {
      setAiPanelOpen(false);
    },

    changeTheme: setTheme,

    /** The header's theme button leaves "system" for an explicit light or dark. */
    toggleTheme() {
      setTheme(isDark ? 'light' : 'dark');
    },

    openTutorial() {
      setShowTutorial(true);
    },

    tutorialDone() {
      setShowTutorial(false);
      markTutorialCompleted();
    },

    setupDone() {
      setShowFirstRun(false);
      markSetupCompleted();
    },
  };
}

export type AppState = ReturnType<typeof useAppState>;
