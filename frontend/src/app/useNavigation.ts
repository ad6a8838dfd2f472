import { useCallback, useEffect, useReducer, useRef } from 'preact/hooks';
import { CommandClient } from '../api/commands';
import type { HymnRecord, VerseRecord } from '../api/types';
import { useCommandCalls } from '../api/useCommandCalls';
import {
  chapterOfNumberedEntry,
  HYMNS_TAB,
  loadBookList,
  locateBook,
  referenceEntry,
  type SidebarEntry,
  START_TAB,
  type TabKey,
  type VolumeTabKey,
} from '../browse';
import { whenNothingUnsaved } from '../ui/unsavedChanges';
import { initialNavigation, navigationReducer, type FullScreenName, type NavigationAction } from './navigation';

const CHAPTER_LOAD_FAILED = 'Unable to load chapter. The backend may not be running.';
const REFERENCE_LOAD_FAILED = 'Unable to load chapter.';
/** `get_chapter` answers no verses when no book has the title or the chapter does not exist. */
const CHAPTER_NOT_FOUND = 'Unable to load chapter.';
const HYMN_LOAD_FAILED = 'Unable to load hymn. The backend may not be running.';
const HYMN_NOT_LOADED = 'Hymn data not available from backend.';

interface ChapterRequest {
  title: string;
  chapter: number;
  /** The sidebar entry that is selected once the chapter shows. */
  book: SidebarEntry;
  /** Opened by reference: scrolls to `verse` instead of to the top, with its own error text. */
  byReference: boolean;
  verse?: number | null;
}

/** A handler that leaves what is shown, run once nothing typed would be lost by it. */
const leaving =
  <A extends unknown[]>(handler: (...args: A) => void) =>
  (...args: A) =>
    whenNothingUnsaved(() => handler(...args));

/**
 * Where the page is, and every handler through which the views navigate.
 *
 * Where the page is lives in one `Navigation` value changed by
 * `navigationReducer`. Loads run in two lanes of calls: every navigation
 * abandons the navigation load in flight (its late answer changes nothing,
 * the loading indicator included), while the tab's book and hymn lists are
 * abandoned only by a newer tab change.
 */
export function useNavigation() {
  const [nav, dispatch] = useReducer(navigationReducer, initialNavigation);
  const contentRef = useRef<HTMLElement>(null);
  const navigationCalls = useCommandCalls();
  const tabCalls = useCommandCalls();

  /** A navigation without a load of its own: whatever load is running is abandoned. */
  const navigate = (action: NavigationAction) => {
    navigationCalls.drop();
    dispatch(action);
  };

  const loadTab = useCallback(
    (tab: TabKey) => {
      navigationCalls.drop();
      dispatch({ type: 'tabOpened', tab });
      if (tab === HYMNS_TAB) {
        tabCalls
          .latest(CommandClient.getHymns().catch((): HymnRecord[] => []))
          .then((hymns) => dispatch({ type: 'hymnsLoaded', hymns }));
      } else {
        tabCalls.latest(loadBookList(tab)).then((books) => dispatch({ type: 'booksLoaded', books }));
      }
    },
    [navigationCalls, tabCalls],
  );

  const openChapter = async ({ title, chapter, book, byReference, verse }: ChapterRequest) => {
    const tab = nav.tab;
    dispatch({ type: 'loadStarted', of: 'chapter', byReference });
    let answer: VerseRecord[];
    try {
      answer = await navigationCalls.latest(CommandClient.getChapter(title, chapter));
    } catch {
      dispatch({ type: 'loadFailed', text: byReference ? REFERENCE_LOAD_FAILED : CHAPTER_LOAD_FAILED });
      return;
    }
    if (answer.length === 0) {
      dispatch({ type: 'loadFailed', text: CHAPTER_NOT_FOUND });
      return;
    }
    // A chapter opened by reference is placed in the library like one opened
    // from the book list: its book (with its chapter count) and the tab of its
    // volume, so the chapter bar, the book link and the sidebar all work.
    // Where the library cannot tell, the chapter shows on its own.
    let shown = { book, tab };
    let shelf: { tab: VolumeTabKey; books: SidebarEntry[] } | undefined;
    if (byReference) {
      const place = await navigationCalls.latest(locateBook(answer[0].book_title || title, answer[0].volume_title, nav));
      if (place) {
        shown = { book: place.entry, tab: place.tab };
        if (place.tab !== tab || place.books !== nav.books) {
          // The tab's own book list, if still on its way, is superseded.
          tabCalls.drop();
          shelf = { tab: place.tab, books: place.books };
        }
      }
    }
    const scrollToVerse = byReference ? (verse ?? null) : null;
    dispatch({ type: 'chapterLoaded', book: shown.book, chapter, verses: answer, scrollToVerse, shelf });
    if (!byReference && contentRef.current) contentRef.current.scrollTop = 0;
    // Recorded only for a chapter that is actually shown, under the title it
    // was loaded by and the tab it shows under, so "Continue reading" can open it again.
    CommandClient.saveReadingProgress(shown.tab, title, chapter, null).catch(() => undefined);
  };

  const openHymn = async (hymnNumber: number) => {
    dispatch({ type: 'loadStarted', of: 'hymn' });
    try {
      const hymn = await navigationCalls.latest(CommandClient.getHymn(hymnNumber));
      dispatch({ type: 'hymnLoaded', hymn });
    } catch {
      dispatch({ type: 'loadFailed', text: HYMN_LOAD_FAILED });
    }
  };

  const navigateToReference = (title: string, chapter: number, verse?: number | null) =>
    openChapter({ title, chapter, book: referenceEntry(title), byReference: true, verse });

  const bookIndex = () => (nav.book ? nav.books.findIndex((entry) => entry.id === nav.book!.id) : -1);

  // The page starts on the first tab.
  useEffect(() => {
    loadTab(START_TAB);
  }, [loadTab]);

  return {
    nav,
    /** The main area, scrolled to the top when a chapter opens from the library. */
    contentRef,

    changeTab: leaving((tab: TabKey) => {
      if (tab !== nav.tab) loadTab(tab);
    }),

    pickBook: leaving((entry: SidebarEntry) => {
      const numbered = chapterOfNumberedEntry(entry.title);
      const showChapters = !numbered && (entry.num_chapters ?? 0) > 1;
      navigate({ type: 'bookPicked', book: entry, showChapters });
      if (numbered) {
        void openChapter({ title: numbered.book, chapter: numbered.chapter, book: entry, byReference: false });
      } else if (!showChapters) {
        void openChapter({ title: entry.title, chapter: 1, book: entry, byReference: false });
      }
    }),

    pickHymnalEntry: leaving((entry: SidebarEntry) => {
      const row = nav.hymnList.find((hymn) => hymn.hymn_number === entry.id);
      if (row) void openHymn(row.hymn_number);
      else navigate({ type: 'loadFailed', text: HYMN_NOT_LOADED });
    }),

    pickChapter: leaving((chapter: number) => {
      if (!nav.book) return;
      dispatch({ type: 'chapterPicked', chapter });
      void openChapter({ title: nav.book.title, chapter, book: nav.book, byReference: false });
    }),

    nextBook: leaving(() => {
      const index = bookIndex();
      if (index < 0 || index === nav.books.length - 1) return;
      const next = nav.books[index + 1];
      dispatch({ type: 'neighbourPicked', book: next });
      void openChapter({ title: next.title, chapter: 1, book: next, byReference: false });
    }),

    prevBook: leaving(() => {
      const index = bookIndex();
      if (index <= 0) return;
      const previous = nav.books[index - 1];
      dispatch({ type: 'neighbourPicked', book: previous });
      const lastChapter = previous.num_chapters ?? 1;
      void openChapter({ title: previous.title, chapter: lastChapter, book: previous, byReference: false });
    }),

    backToBooks: leaving(() => navigate({ type: 'backToBooks' })),
    backToChapters: leaving(() => navigate({ type: 'backToChapters' })),

    navigateToReference: leaving((title: string, chapter: number, verse?: number | null) => {
      void navigateToReference(title, chapter, verse);
    }),

    // Scrolling stays in the chapter: nothing typed is dropped.
    verseScrolled: () => dispatch({ type: 'verseScrolled' }),

    selectVerseResult: leaving((verse: VerseRecord) => {
      if (verse.book_title && verse.chapter_number) {
        void navigateToReference(verse.book_title, verse.chapter_number, verse.verse_number);
      } else {
        navigate({ type: 'verseResultShown', verse });
      }
    }),

    showSearchResults: leaving((results: VerseRecord[]) => {
      navigate({ type: 'searchResultsShown', results });
    }),

    openHymn: leaving((hymnNumber: number) => {
      void openHymn(hymnNumber);
    }),

    hymnBack: leaving(() => navigate({ type: 'hymnClosed' })),

    /** The header's buttons of full views: a second press returns to the books. */
    toggleFullScreen: leaving((name: FullScreenName) => navigate({ type: 'fullScreenToggled', name })),
    /** The "My Journey" button opens its view; pressing it again keeps it open. */
    openFullScreen: leaving((name: FullScreenName) => navigate({ type: 'fullScreenOpened', name })),
    closeFullScreen: leaving(() => navigate({ type: 'fullScreenClosed' })),
  };
}

/** The handlers through which the views navigate. */
export type NavigationActions = Omit<ReturnType<typeof useNavigation>, 'nav' | 'contentRef'>;
