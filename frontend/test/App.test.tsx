import { cleanup, fireEvent, render, screen } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import type { BookRecord, VerseRecord } from '../src/api/types';
import { App } from '../src/app/App';
import { fallbackBooks } from '../src/browse/fallbackBooks';
import { deferred, installBridge, type CommandHandler, type FakeBridge } from './fakeBridge';
import { settle } from './settle';

const book = (id: number, title: string, numChapters: number, volume: string): BookRecord => ({
  id,
  title,
  book_order: id,
  num_chapters: numChapters,
  volume_title: volume,
});

const library: Record<string, BookRecord[]> = {
  bom: [book(1, 'Enos', 1, 'Book of Mormon'), book(2, 'Jarom', 1, 'Book of Mormon'), book(3, 'Alma', 3, 'Book of Mormon')],
  ot: [book(10, 'Genesis', 50, 'Old Testament')],
  nt: [book(20, 'Matthew', 28, 'New Testament')],
};

const verse = (bookTitle: string, chapter: number, n = 1): VerseRecord => ({
  id: 1000 + n,
  verse_number: n,
  text: `${bookTitle} ${chapter} verse ${n}`,
  reference: `${bookTitle} ${chapter}:${n}`,
  book_title: bookTitle,
  volume_title: 'Book of Mormon',
  chapter_number: chapter,
});


let bridge: FakeBridge;

/** Mounts the page against a program that knows `library`; `overrides` replace single commands. */
async function startApp(overrides: Record<string, CommandHandler> = {}) {
  bridge = installBridge({
    get_setting: () => null,
    get_books: ({ volume }) => library[volume as string] ?? [],
    get_chapter: ({ book: title, chapter }) => [verse(title as string, chapter as number)],
    daily_verse: () => {
      throw 'Query returned no rows';
    },
    get_reading_progress: () => [],
    save_reading_progress: () => ({ saved: true }),
    get_hymns: () => [],
    ...overrides,
  });
  render(<App />);
  await settle();
}

const clickTab = (tab: string) => fireEvent.click(screen.getByRole('button', { name: tab }));
const clickBook = (title: string) => fireEvent.click(screen.getByText(title, { selector: '.book-list-item-name' }));
const bookTitles = () => [...document.querySelectorAll('.book-list-item-name')].map((el) => el.textContent);
const tabLabels = () => [...document.querySelectorAll('.volume-nav-tab')].map((el) => el.textContent);
const activeEntry = () => document.querySelector('.book-list-item.active')?.textContent ?? null;
const loadingShown = () => screen.queryByText('Loading...') !== null;
const pressed = (title: string) => screen.getByTitle(title).getAttribute('aria-pressed');
const errorBanner = () => document.querySelector('.error-banner')?.textContent ?? null;

beforeEach(() => localStorage.clear());
afterEach(cleanup);

describe('App navigation', () => {
  it('starts on the Book of Mormon tab with a repaired stored tab order', async () => {
    localStorage.setItem('tabOrder', JSON.stringify(['HYMNS', 'NOPE', 'BIBLE', 'HYMNS']));
    await startApp();
    expect(tabLabels()).toEqual([
      'HYMNS',
      'BIBLE',
      'BOOK OF MORMON',
      'D&C',
      'PEARL OF GREAT PRICE',
      'COPTIC',
      'DEAD SEA SCROLLS',
      'RUSSIAN ORTHODOX',
      'ANCIENT WITNESSES',
    ]);
    expect(screen.getByRole('button', { name: 'BOOK OF MORMON' }).classList).toContain('active');
    expect(bookTitles()).toEqual(['Enos', 'Jarom', 'Alma']);
    expect(bridge.argsOf('get_setting')).toEqual([{ key: 'fontSize' }]);
  });

  it.each<[string, string | null, readonly string[]]>([
    ['Old then New Testament', null, ['Genesis', 'Matthew']],
    ['the fallback titles when a volume fails', 'nt', fallbackBooks.BIBLE],
  ])('lists the Bible as %s', async (_label, failing, expected) => {
    await startApp({
      get_books: ({ volume }) => {
        if (volume === failing) throw 'database is locked';
        return library[volume as string] ?? [];
      },
    });
    clickTab('BIBLE');
    await settle();
    expect(bookTitles()).toEqual(expected);
  });

  it('drops the book list of an abandoned tab and keeps loading only for the newer one', async () => {
    const bomBooks = deferred<BookRecord[]>();
    const otBooks = deferred<BookRecord[]>();
    await startApp({
      get_books: ({ volume }) =>
        volume === 'bom' ? bomBooks.promise : volume === 'ot' ? otBooks.promise : library[volume as string],
    });
    expect(loadingShown()).toBe(true);
    expect(document.querySelector('.loading-indicator')!.getAttribute('role')).toBe('status');

    clickTab('BIBLE');
    bomBooks.resolve(library.bom);
    await settle();
    expect(bookTitles()).toEqual([]);
    expect(loadingShown()).toBe(true);

    otBooks.resolve(library.ot);
    await settle();
    expect(bookTitles()).toEqual(['Genesis', 'Matthew']);
    expect(loadingShown()).toBe(false);
  });

  it('leaves no loading indicator when the hymnal is chosen while books load', async () => {
    const bomBooks = deferred<BookRecord[]>();
    await startApp({ get_books: () => bomBooks.promise });
    clickTab('HYMNS');
    await settle();
    expect(loadingShown()).toBe(false);

    bomBooks.resolve(library.bom);
    await settle();
    expect(bookTitles()).toHaveLength(115);
    expect(screen.getByText('Hymnal')).toBeTruthy();
  });

  it('lets the newer chapter load win over a late answer of an abandoned one', async () => {
    const answers = { Enos: deferred<VerseRecord[]>(), Jarom: deferred<VerseRecord[]>() };
    await startApp({ get_chapter: ({ book: title }) => answers[title as 'Enos' | 'Jarom'].promise });

    clickBook('Enos');
    clickBook('Jarom');
    answers.Enos.resolve([verse('Enos', 1)]);
    await settle();
    expect(loadingShown()).toBe(true);
    expect(bridge.argsOf('save_reading_progress')).toEqual([]);

    answers.Jarom.resolve([verse('Jarom', 1)]);
    await settle();
    expect(loadingShown()).toBe(false);
    expect(activeEntry()).toBe('JaromCh. 1');
    expect(bridge.argsOf('save_reading_progress')).toEqual([
      { volumeAbbr: 'BOOK OF MORMON', bookTitle: 'Jarom', chapter: 1, lastVerse: null },
    ]);
  });

  it('records reading progress only once the picked chapter has loaded', async () => {
    const chapter = deferred<VerseRecord[]>();
    await startApp({ get_chapter: () => chapter.promise });

    clickBook('Alma');
    await settle();
    expect(screen.getByText('Select a chapter')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: '2' }));
    await settle();
    expect(bridge.argsOf('get_chapter')).toEqual([{ book: 'Alma', chapter: 2 }]);
    expect(bridge.argsOf('save_reading_progress')).toEqual([]);

    chapter.resolve([verse('Alma', 2)]);
    await settle();
    expect(activeEntry()).toBe('AlmaCh. 2');
    expect(bridge.argsOf('save_reading_progress')).toEqual([
      { volumeAbbr: 'BOOK OF MORMON', bookTitle: 'Alma', chapter: 2, lastVerse: null },
    ]);
  });

  it.each<[string, CommandHandler, string]>([
    ['no verses', () => [], 'Unable to load chapter.'],
    [
      'a failure',
      () => {
        throw 'database is locked';
      },
      'Unable to load chapter. The backend may not be running.',
    ],
  ])('reports a chapter with %s instead of showing it', async (_label, getChapter, message) => {
    await startApp({ get_chapter: getChapter });
    clickBook('Enos');
    await settle();
    expect(errorBanner()).toBe(message);
    expect(bridge.argsOf('save_reading_progress')).toEqual([]);
  });

  it('opens "Section n" entries of the fallback list as chapters of the Doctrine and Covenants', async () => {
    await startApp({
      get_books: ({ volume }) => {
        if (volume === 'dc') throw 'database is locked';
        return library[volume as string] ?? [];
      },
    });
    clickTab('D&C');
    await settle();
    clickBook('Section 76');
    await settle();
    expect(bridge.argsOf('get_chapter')).toEqual([{ book: 'Doctrine and Covenants', chapter: 76 }]);
    expect(activeEntry()).toBe('Section 76Ch. 76');
  });

  it('reports a hymnal entry whose hymn was never loaded', async () => {
    await startApp({
      get_hymns: () => {
        throw 'no such table: hymns';
      },
    });
    clickTab('HYMNS');
    await settle();
    clickBook(screen.getAllByText(/./, { selector: '.book-list-item-name' })[0].textContent!);
    await settle();
    expect(errorBanner()).toBe('Hymn data not available from backend.');
    expect(bridge.argsOf('get_hymn')).toEqual([]);
  });

  it('opens the verse of the day by reference, and a tab change abandons that load', async () => {
    const chapter = deferred<VerseRecord[]>();
    await startApp({
      daily_verse: () => ({ ...verse('Alma', 32, 21), reference: null }),
      get_chapter: () => chapter.promise,
    });
    expect(screen.getByText('Alma 32 verse 21')).toBeTruthy();
    fireEvent.click(screen.getByText('Verse of the day'));
    expect(bridge.argsOf('get_chapter')).toEqual([{ book: 'Alma', chapter: 32 }]);

    clickTab('BIBLE');
    chapter.resolve([verse('Alma', 32)]);
    await settle();
    expect(bridge.argsOf('save_reading_progress')).toEqual([]);
    expect(bookTitles()).toEqual(['Genesis', 'Matthew']);
    expect(activeEntry()).toBeNull();
  });

  it('resumes reading by reference and reports a failure with its own message', async () => {
    await startApp({
      get_reading_progress: () => [
        { id: 1, volume_abbr: 'BIBLE', book_title: 'Ether', chapter: 12, last_verse: 4, last_read: 5 },
      ],
      get_chapter: () => {
        throw 'database is locked';
      },
    });
    fireEvent.click(screen.getByText('Continue reading'));
    await settle();
    expect(bridge.argsOf('get_chapter')).toEqual([{ book: 'Ether', chapter: 12 }]);
    expect(errorBanner()).toBe('Unable to load chapter.');
    expect(screen.getByRole('alert').textContent).toBe('Unable to load chapter.');
  });

  it('renders text from the program as text, never as markup', async () => {
    const hostile = '<img src="x" onerror="window.hacked = true">';
    await startApp({ get_books: () => [book(1, hostile, 1, 'Book of Mormon')] });
    expect(bookTitles()).toEqual([hostile]);
    expect(document.querySelector('img')).toBeNull();
  });
});

describe('App: a chapter opened by reference is placed in the library', () => {
  const volumes = [
    { id: 1, title: 'Old Testament', abbreviation: 'ot', description: null },
    { id: 3, title: 'Book of Mormon', abbreviation: 'bom', description: null },
  ];
  const chapterOf = ({ book: title, chapter }: Record<string, unknown>) => [
    { ...verse(title as string, chapter as number), volume_title: title === 'Genesis' ? 'Old Testament' : 'Book of Mormon' },
  ];
  const reader = {
    get_volumes: () => volumes,
    get_chapter: chapterOf,
    get_highlights_for_chapter: () => [],
    get_notes_for_chapter: () => [],
    get_related_talks: () => [],
  };
  const breadcrumb = () => document.querySelector('.verse-breadcrumb')!.textContent;
  const chapterBar = () => document.querySelector('.chapter-nav-info')?.textContent ?? null;
  /** Starts the page with `bookTitle chapter` as the last chapter read and opens it with "Continue reading". */
  const resume = async (bookTitle: string, chapter: number, overrides: Record<string, CommandHandler> = {}) => {
    const progress = { id: 1, volume_abbr: 'BOOK OF MORMON', book_title: bookTitle, chapter, last_verse: null, last_read: 5 };
    await startApp({ ...reader, get_reading_progress: () => [progress], ...overrides });
    fireEvent.click(screen.getByText('Continue reading'));
    await settle();
    expect(document.querySelector('.verse-header')!.textContent).toBe(`${bookTitle} ${chapter}`);
  };

  it('as a chapter of its book in the tab shown, with chapter bar, book link and marked book', async () => {
    await resume('Alma', 2);
    expect(breadcrumb()).toBe('BOOK OF MORMON›Alma›Chapter 2');
    expect(activeEntry()).toBe('AlmaCh. 2');
    expect([...document.querySelectorAll('.book-list [aria-current]')].map((entry) => [entry.textContent, entry.getAttribute('aria-current')])).toEqual([
      ['AlmaCh. 2', 'true'],
    ]);
    expect(chapterBar()).toBe('Chapter 2 of 3');
    // The tab's own list served: the library was not asked again.
    expect(bridge.argsOf('get_volumes')).toEqual([]);

    fireEvent.click(screen.getByText('Next Chapter →'));
    await settle();
    expect(document.querySelector('.verse-header')!.textContent).toBe('Alma 3');
    fireEvent.click(screen.getByText('Alma', { selector: '.breadcrumb-link' }));
    expect([...document.querySelectorAll('.chapter-grid-btn')].map((b) => b.textContent)).toEqual(['1', '2', '3']);
  });

  it('under the tab of its own volume, which it records as read', async () => {
    await resume('Genesis', 3);
    expect(breadcrumb()).toBe('BIBLE›Genesis›Chapter 3');
    expect(document.querySelector('.volume-nav-tab.active')!.textContent).toBe('BIBLE');
    expect(bookTitles()).toEqual(['Genesis', 'Matthew']);
    expect(activeEntry()).toBe('GenesisCh. 3');
    expect(chapterBar()).toBe('Chapter 3 of 50');
    expect(bridge.argsOf('save_reading_progress')).toEqual([
      { volumeAbbr: 'BIBLE', bookTitle: 'Genesis', chapter: 3, lastVerse: null },
    ]);
  });

  it('on its own, as before, when the library cannot tell where the book lives', async () => {
    await resume('Genesis', 3, { get_volumes: () => Promise.reject('database is locked') });
    expect(breadcrumb()).toBe('BOOK OF MORMON›Genesis›Chapter 3');
    expect(activeEntry()).toBeNull();
    expect(chapterBar()).toBeNull();
  });
});

describe('App: the sidebar of a volume without books', () => {
  it('says so once the empty list has arrived, not while it loads', async () => {
    const coptic = deferred<BookRecord[]>();
    await startApp({ get_books: ({ volume }) => (volume === 'coptic' ? coptic.promise : (library[volume as string] ?? [])) });
    clickTab('COPTIC');
    await settle();
    expect(document.querySelector('.book-list-empty')).toBeNull();
    coptic.resolve([]);
    await settle();
    expect(document.querySelector('.book-list-empty')!.textContent).toBe('No books in this volume yet.');
  });
});

describe('App reading and study views', () => {
  const search = (text: string) => {
    const input = document.querySelector<HTMLInputElement>('.search-input')!;
    fireEvent.input(input, { target: { value: text } });
    fireEvent.keyDown(input, { key: 'Enter' });
  };

  it('shows a verse search in the main area and opens a picked result at its verse', async () => {
    await startApp({
      resolve_reference: () => ({ found: false }),
      search_lectaria: () => [verse('Alma', 32, 21), verse('Alma', 32, 27)],
      get_highlights_for_chapter: () => [],
      get_notes_for_chapter: () => [],
      get_related_talks: () => [],
    });
    search('faith');
    await settle();
    expect(document.querySelector('.search-result-count')!.textContent).toBe('2 verses found');
    expect(screen.getByText('Results (2)')).toBeTruthy();

    fireEvent.click(document.querySelectorAll('.search-dropdown .search-result-item')[1]);
    await settle();
    expect(bridge.argsOf('get_chapter')).toEqual([{ book: 'Alma', chapter: 32 }]);
    expect(document.querySelector('.verse-header')!.textContent).toBe('Alma 32');
    expect(document.querySelector('.verse-breadcrumb')!.textContent).toBe('BOOK OF MORMON›Alma›Chapter 32');
  });

  it('says "No verses found" for a search without hits, clearing the results before it, and marks no book', async () => {
    let hits = [verse('Alma', 32, 21), verse('Alma', 32, 27)];
    await startApp({ resolve_reference: () => ({ found: false }), search_lectaria: () => hits });
    clickBook('Enos');
    await settle();
    expect(activeEntry()).not.toBeNull();
    search('faith');
    await settle();
    expect(activeEntry()).toBeNull();
    expect(document.querySelectorAll('.search-result-card')).toHaveLength(2);
    // A button holds phrasing content only.
    expect(document.querySelectorAll('.search-result-card :is(div, p, h1, h2, h3, ul, li)')).toHaveLength(0);

    hits = [];
    search('zyzzogeton');
    await settle();
    expect(document.querySelector('.search-result-count')!.textContent).toBe('No verses found');
    expect(document.querySelectorAll('.search-result-card')).toHaveLength(0);
    expect(screen.getByText('Results (0)')).toBeTruthy();
  });

  it('opens a hymn from the hymnal and returns to the home page', async () => {
    await startApp({
      get_hymns: () => [{ hymn_number: 2, title: 'The Spirit of God', author: null, composer: null, first_line: null }],
      get_hymn: ({ id }) => ({ id: 40, hymn_number: id, title: 'The Spirit of God', author: null, composer: null, first_line: null, verses: [] }),
    });
    clickTab('HYMNS');
    await settle();
    clickBook('2 The Spirit of God');
    await settle();
    expect(bridge.argsOf('get_hymn')).toEqual([{ id: 2 }]);
    expect(document.querySelector('.hymn-title')!.textContent).toBe('2. The Spirit of God');
    fireEvent.click(screen.getByText('Hymns', { selector: '.breadcrumb-link' }));
    expect(document.querySelector('.hymn-viewer')).toBeNull();
    expect(screen.getByText('Scripture Study')).toBeTruthy();
  });

  it('shows a chapter opened from My Study on the hymnal instead of the hymn that was open', async () => {
    const hymn = { hymn_number: 2, title: 'The Spirit of God', author: null, composer: null, first_line: null };
    const note = {
      id: 9, verse_id: 1001, text: 'faith', created_at: 1, updated_at: 1, verse_text: 'Alma 32 verse 1',
      reference: 'Alma 32:1', book_title: 'Alma', volume_title: 'Book of Mormon', chapter_number: 32, verse_number: 1,
    };
    await startApp({
      get_hymns: () => [hymn],
      get_hymn: () => ({ ...hymn, id: 40, verses: [] }),
      get_all_highlights: () => [],
      get_all_notes: () => [note],
      get_highlights_for_chapter: () => [],
      get_notes_for_chapter: () => [],
      get_related_talks: () => [],
    });
    clickTab('HYMNS');
    await settle();
    clickBook('2 The Spirit of God');
    await settle();
    fireEvent.click(screen.getByTitle('My Study'));
    await settle();
    fireEvent.click(screen.getByRole('button', { name: 'Notes' }));
    fireEvent.click(document.querySelector('[data-note-id="9"]')!);
    await settle();
    expect(document.querySelector('.hymn-viewer')).toBeNull();
    expect(document.querySelector('.verse-header')!.textContent).toBe('Alma 32');
  });

  it('toggles My Study from the header, hiding the sidebar', async () => {
    await startApp({ get_all_highlights: () => [], get_all_notes: () => [] });
    expect([pressed('My Study'), pressed('Settings')]).toEqual(['false', 'false']);
    fireEvent.click(screen.getByTitle('My Study'));
    await settle();
    expect(document.querySelector('.study-view')).not.toBeNull();
    expect(document.querySelector('.book-list')).toBeNull();
    expect([pressed('My Study'), pressed('Settings')]).toEqual(['true', 'false']);
    fireEvent.click(screen.getByTitle('Settings'));
    await settle();
    expect([pressed('My Study'), pressed('Settings')]).toEqual(['false', 'true']);
    fireEvent.click(screen.getByTitle('My Study'));
    await settle();
    fireEvent.click(screen.getByTitle('My Study'));
    expect(document.querySelector('.study-view')).toBeNull();
    expect([pressed('My Study'), pressed('Settings')]).toEqual(['false', 'false']);
    expect(bookTitles()).toEqual(['Enos', 'Jarom', 'Alma']);
  });
});

describe('App: study data recovered at start', () => {
  const toasts = () => [...document.querySelectorAll('.toast')].map((toast) => `${toast.className}: ${toast.textContent}`);

  it('tells once what was recovered and where the damaged file is, as text', async () => {
    const keptAs = '/home/u/.local/share/org.lectaria.Lectaria/lectaria.db.damaged-20261217-201530 <b>x</b>';
    let notice: unknown = { kept_as: keptAs, highlights: 3, notes: 1, reading_progress: 0 };
    await startApp({
      take_recovery_notice: () => {
        const answer = notice;
        notice = null;
        return answer;
      },
    });
    expect(bridge.argsOf('take_recovery_notice')).toEqual([{}]);
    expect(toasts()).toEqual([
      'toast toast-error: Your study data was damaged. Recovered 3 highlights, 1 note and 0 reading-progress entries. ' +
        `The damaged file was kept as ${keptAs}`,
    ]);
    expect(document.querySelector('.toast b')).toBeNull();
  });

  it('counts the entries left out for holding values the program cannot read', async () => {
    const notice = { kept_as: '/data/lectaria.db.damaged-1', highlights: 1, notes: 0, reading_progress: 0, dropped: 4 };
    await startApp({ take_recovery_notice: () => notice });
    expect(toasts()).toEqual([
      'toast toast-error: Your study data was damaged. Recovered 1 highlight, 0 notes and 0 reading-progress entries. ' +
        '4 unreadable entries were left out. The damaged file was kept as /data/lectaria.db.damaged-1',
    ]);
  });

  it('shows nothing when the program has nothing to tell or does not know the command', async () => {
    await startApp({ take_recovery_notice: () => null });
    expect(toasts()).toEqual([]);
    cleanup();
    await startApp();
    expect(toasts()).toEqual([]);
  });
});
