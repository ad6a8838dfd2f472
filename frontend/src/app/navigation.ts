import type { HymnDetail, HymnRecord, VerseRecord } from '../api/types';
import { HYMNS_TAB, type SidebarEntry, START_TAB, type TabKey, type VolumeTabKey } from '../browse';

/**
 * Views that take the whole body, sidebar included, and are shown in spite
 * of a failed or running load. Their header buttons toggle them; the "My
 * Journey" button beside the search bar only opens its view.
 */
export const fullScreens = ['study', 'journey', 'settings'] as const;
export type FullScreenName = (typeof fullScreens)[number];

/**
 * What the main area shows beneath the error banner and the loading
 * indicator. The reader and the chapter grid show the marked book
 * (`Navigation.book`).
 *
 * To add a screen: add its member here, or for a full view just its name to
 * `fullScreens` (the header toggles it with `toggleFullScreen`); render it in
 * `MainArea.tsx` or `FullView.tsx`, where the compiler points at the switch
 * that misses it; and give the reducer the action that enters it.
 */
export type Screen =
  | { name: 'home' }
  | { name: 'chapters' }
  | { name: 'chapter'; verses: VerseRecord[]; scrollToVerse: number | null }
  | { name: 'search'; verses: VerseRecord[] }
  | { name: 'hymn'; hymn: HymnDetail }
  | { name: FullScreenName };

/** A load the page waits for, or the failure that ended one; both show instead of the screen. */
export type Status =
  | { name: 'ready' }
  | { name: 'loading'; of: 'books' | 'chapter' | 'hymn' }
  | { name: 'failed'; text: string };

export interface Navigation {
  tab: TabKey;
  /** The book list of a volume tab. */
  books: SidebarEntry[];
  /** The book list is still on its way (an empty list then means nothing yet). */
  booksPending: boolean;
  /** The rows of `get_hymns`; empty leaves the fallback hymnal. */
  hymnList: HymnRecord[];
  /** The last results handed up by the search bar (the sidebar counts them). */
  searchResults: VerseRecord[];
  /** The book and chapter the sidebar marks, the reader shows and the assistant talks about. */
  book: SidebarEntry | null;
  chapter: number | null;
  screen: Screen;
  status: Status;
}

export type NavigationAction =
  | { type: 'tabOpened'; tab: TabKey }
  | { type: 'booksLoaded'; books: SidebarEntry[] }
  | { type: 'hymnsLoaded'; hymns: HymnRecord[] }
  | { type: 'bookPicked'; book: SidebarEntry; showChapters: boolean }
  | { type: 'chapterPicked'; chapter: number }
  | { type: 'neighbourPicked'; book: SidebarEntry }
  | { type: 'loadStarted'; of: 'chapter' | 'hymn'; byReference?: boolean }
  | {
      type: 'chapterLoaded';
      book: SidebarEntry;
      chapter: number;
      verses: VerseRecord[];
      scrollToVerse: number | null;
      /** The volume tab that holds the book, with its book list, when it is not the tab shown. */
      shelf?: { tab: VolumeTabKey; books: SidebarEntry[] };
    }
  | { type: 'hymnLoaded'; hymn: HymnDetail }
  | { type: 'loadFailed'; text: string }
  | { type: 'backToBooks' }
  | { type: 'backToChapters' }
  | { type: 'verseScrolled' }
  | { type: 'verseResultShown'; verse: VerseRecord }
  | { type: 'searchResultsShown'; results: VerseRecord[] }
  | { type: 'hymnClosed' }
  | { type: 'fullScreenToggled'; name: FullScreenName }
  | { type: 'fullScreenOpened'; name: FullScreenName }
  | { type: 'fullScreenClosed' };

const home: Screen = { name: 'home' };
const ready: Status = { name: 'ready' };

export function isFullScreen(screen: Screen): screen is { name: FullScreenName } {
  return (fullScreens as readonly string[]).includes(screen.name);
}

/** The state of a newly opened tab: a volume tab waits for its book list. */
export function tabOpened(tab: TabKey, hymnList: HymnRecord[] = []): Navigation {
  return {
    tab,
    books: [],
    booksPending: tab !== HYMNS_TAB,
    hymnList,
    searchResults: [],
    book: null,
    chapter: null,
    screen: home,
    status: tab === HYMNS_TAB ? ready : { name: 'loading', of: 'books' },
  };
}

export const initialNavigation: Navigation = tabOpened(START_TAB);

/** A navigation that abandons the load in flight leaves its failure shown, but not its indicator. */
const abandonLoad = (status: Status): Status => (status.name === 'loading' ? ready : status);

export function navigationReducer(state: Navigation, action: NavigationAction): Navigation {
  switch (action.type) {
    case 'tabOpened':
      return tabOpened(action.tab, state.hymnList);
    case 'booksLoaded': {
      // The indicator is the book list's only while no other load took it over.
      const waiting = state.status.name === 'loading' && state.status.of === 'books';
      return { ...state, books: action.books, booksPending: false, status: waiting ? ready : state.status };
    }
    case 'hymnsLoaded':
      return { ...state, hymnList: action.hymns };
    case 'bookPicked':
      return {
        ...state,
        book: action.book,
        chapter: null,
        screen: action.showChapters ? { name: 'chapters' } : state.screen,
        status: ready,
      };
    case 'chapterPicked':
      return { ...state, chapter: action.chapter };
    case 'neighbourPicked':
      return { ...state, book: action.book };
    case 'loadStarted':
      return {
        ...state,
        screen: action.byReference ? home : state.screen,
        status: { name: 'loading', of: action.of },
      };
    case 'chapterLoaded':
      return {
        ...state,
        ...(action.shelf && { tab: action.shelf.tab, books: action.shelf.books, booksPending: false }),
        book: action.book,
        chapter: action.chapter,
        screen: { name: 'chapter', verses: action.verses, scrollToVerse: action.scrollToVerse },
        status: ready,
      };
    case 'hymnLoaded':
      return { ...state, screen: { name: 'hymn', hymn: action.hymn }, status: ready };
    case 'loadFailed':
      return { ...state, status: { name: 'failed', text: action.text } };
    case 'backToBooks':
      return { ...state, book: null, chapter: null, screen: home, status: ready };
    case 'backToChapters':
      return { ...state, chapter: null, screen: { name: 'chapters' }, status: ready };
    case 'verseScrolled':
      return state.screen.name === 'chapter' ? { ...state, screen: { ...state.screen, scrollToVerse: null } } : state;
    // The results are no book's: the sidebar marks none. A search without
    // hits shows as such, so the count and the main area always agree.
    case 'verseResultShown':
      return {
        ...state,
        book: null,
        chapter: null,
        screen: { name: 'search', verses: [action.verse] },
        status: abandonLoad(state.status),
      };
    case 'searchResultsShown':
      return {
        ...state,
        searchResults: action.results,
        book: null,
        chapter: null,
        screen: { name: 'search', verses: action.results },
        status: abandonLoad(state.status),
      };
    case 'hymnClosed':
      return { ...state, screen: home, status: abandonLoad(state.status) };
    case 'fullScreenToggled':
      return {
        ...state,
        screen: state.screen.name === action.name ? home : { name: action.name },
        status: abandonLoad(state.status),
      };
    case 'fullScreenOpened':
      return { ...state, screen: { name: action.name }, status: abandonLoad(state.status) };
    case 'fullScreenClosed':
      return { ...state, screen: home, status: abandonLoad(state.status) };
  }
}
