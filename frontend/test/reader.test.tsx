import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/preact';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { HighlightRecord, NoteRecord, VerseRecord } from '../src/api/types';
import { ToastContainer } from '../src/ui/toast';
import { VerseDisplay, type VerseDisplayProps } from '../src/reader/VerseDisplay';
import { whenNothingUnsaved } from '../src/ui/unsavedChanges';
import { installBridge, type CommandHandler, type FakeBridge } from './fakeBridge';
import { settle } from './settle';

const verse = (id: number, n: number, text: string, reference: string | null): VerseRecord => ({
  id,
  verse_number: n,
  text,
  reference,
  book_title: 'Alma',
  volume_title: 'Book of Mormon',
  chapter_number: 32,
});

const chapter = [
  verse(101, 1, 'And the angel spake to the people.', 'Alma 32:1'),
  verse(102, 2, 'Faith is not to have a perfect knowledge.', ''),
];

const highlight = (id: number, color: string, start: number | null = null, end: number | null = null): HighlightRecord => ({
  id,
  verse_id: 101,
  color,
  created_at: 1,
  start_offset: start,
  end_offset: end,
  highlighted_text: start === null ? null : 'x',
});

const note = (id: number, verseId: number, text: string): NoteRecord => ({
  id,
  verse_id: verseId,
  text,
  created_at: 1,
  updated_at: 1,
});

let bridge: FakeBridge;
/** A step away from the chapter, which the page takes only once nothing typed would be lost. */
const leftChapter = vi.fn();

async function mountReader(handlers: Record<string, CommandHandler> = {}, props: Partial<VerseDisplayProps> = {}) {
  bridge = installBridge({
    get_highlights_for_chapter: () => [],
    get_notes_for_chapter: () => [],
    get_related_talks: () => [],
    add_highlight: (args) => ({
      id: 900,
      verse_id: args.verseId,
      color: args.color,
      start_offset: args.startOffset ?? null,
      end_offset: args.endOffset ?? null,
      highlighted_text: args.highlightedText ?? null,
    }),
    remove_highlight: () => ({ deleted: true }),
    ...handlers,
  });
  render(
    <>
      <VerseDisplay
        verses={chapter}
        bookTitle="Alma"
        chapterNumber={32}
        volumeTitle="BOOK OF MORMON"
        numChapters={63}
        onChapterChange={() => undefined}
        {...props}
      />
      <ToastContainer />
    </>,
  );
  await settle();
}

const line = (id: number) => document.querySelector<HTMLElement>(`.verse-line[data-verse-id="${id}"]`)!;
const toolbar = () => document.querySelector('.verse-toolbar');
const colorButton = (color: string) => document.querySelector<HTMLElement>(`.verse-toolbar .color-btn.${color}`)!;
const currentColors = () => [...document.querySelectorAll('.verse-toolbar .color-btn.current')].map((b) => b.getAttribute('data-color'));
/** The toasts in the order they were shown (the page lists the newest first). */
const toasts = () => [...document.querySelectorAll('.toast')].map((toast) => toast.textContent).reverse();
const studyCalls = () =>
  bridge.calls.filter((call) => call.cmd.includes('highlight') && !call.cmd.startsWith('get')).map(({ cmd, args }) => ({ cmd, args }));
const drawn = (id: number) => line(id).querySelector('.verse-text')!.innerHTML;

/** The text node and offset at a UTF-16 position of an element's text. */
function pointAt(root: Node, offset: number): [Node, number] {
  const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const length = node.textContent!.length;
    if (offset <= length) return [node, offset];
    offset -= length;
  }
  throw new Error('offset beyond the text');
}

/** Selects characters of the document as a user's drag would, then releases the mouse over `over`. */
function select(start: [Node, number], end: [Node, number], over: HTMLElement) {
  const range = document.createRange();
  range.setStart(...start);
  range.setEnd(...end);
  const selection = window.getSelection()!;
  selection.removeAllRanges();
  selection.addRange(range);
  fireEvent.mouseUp(over);
  fireEvent.click(over);
}

const selectInVerse = (id: number, start: number, end: number) => {
  const text = line(id).querySelector('.verse-text')!;
  select(pointAt(text, start), pointAt(text, end), line(id));
};

afterEach(() => {
  cleanup();
  window.getSelection()?.removeAllRanges();
  leftChapter.mockClear();
});

describe('verse lines', () => {
  it('carry the verse attributes, the chapter heading and the breadcrumb', async () => {
    await mountReader();
    expect(line(101).dataset).toMatchObject({ verseId: '101', verseNumber: '1', verseText: chapter[0].text });
    expect(line(101).querySelector('.verse-number')!.textContent).toBe('1');
    expect(document.querySelector('.verse-header')!.textContent).toBe('Alma 32');
    expect(document.querySelector('.verse-breadcrumb')!.textContent).toBe('BOOK OF MORMON›Alma›Chapter 32');
    expect(bridge.argsOf('get_highlights_for_chapter')).toEqual([{ book: 'Alma', chapter: 32 }]);
  });

  it('renders program text as text, never as markup', async () => {
    const hostile = '<img src="x" onerror="window.hacked = true">';
    await mountReader({
      get_highlights_for_chapter: () => [{ ...highlight(1, 'gold', 0, 10), highlighted_text: hostile }],
      get_notes_for_chapter: () => [note(1, 101, hostile)],
      get_related_talks: () => [{ id: 1, title: hostile, speaker: hostile, date: null, conference: null, url: null, summary: hostile }],
    }, { verses: [{ ...chapter[0], text: hostile }] });
    fireEvent.click(screen.getByTitle('View note'));
    expect(document.querySelector('img')).toBeNull();
    expect(line(101).querySelector('.verse-text')!.textContent).toBe(hostile);
    expect(document.querySelector<HTMLTextAreaElement>('.note-editor-textarea')!.value).toBe(hostile);
    expect(document.querySelector('.talk-title')!.textContent).toBe(hostile);
  });
});

describe('highlighting a selection', () => {
  it('takes the offsets from where the selection lies, not from the first occurrence of its text', async () => {
    await mountReader();
    // "the" occurs at 4 and at 23; the second one is selected, with a blank on either side.
    selectInVerse(101, 22, 27);
    expect(toolbar()).not.toBeNull();
    fireEvent.click(colorButton('gold'));
    await settle();
    expect(bridge.argsOf('add_highlight')).toEqual([
      { verseId: 101, color: 'gold', startOffset: 23, endOffset: 26, highlightedText: 'the' },
    ]);
    expect(drawn(101)).toBe(
      '<span>And the angel spake to </span><span class="verse-highlight-inline verse-highlighted-gold">the</span><span> people.</span>',
    );
  });

  it.each<[string, () => void]>([
    ['a selection running into the next verse', () => select(pointAt(line(101).querySelector('.verse-text')!, 30), pointAt(line(102).querySelector('.verse-text')!, 5), line(101))],
    ['a selection that includes the verse number', () => select(pointAt(line(102).querySelector('.verse-number')!, 0), pointAt(line(102).querySelector('.verse-text')!, 5), line(102))],
    ['a selection of blanks only', () => selectInVerse(101, 3, 4)],
  ])('opens no toolbar for %s', async (_label, makeSelection) => {
    await mountReader();
    makeSelection();
    expect(toolbar()).toBeNull();
  });
});

describe('replacing and removing highlights', () => {
  const gold = highlight(7, 'gold');

  it.each<[string, Record<string, CommandHandler>, string[], string, string]>([
    ['both steps succeed', {}, ['add_highlight', 'remove_highlight'], 'rose', 'Highlight saved'],
    ['the new highlight cannot be saved', { add_highlight: () => Promise.reject('database is locked') }, ['add_highlight'], 'gold', 'Failed to save. Please try again.'],
    ['the old one cannot be removed', { remove_highlight: () => Promise.reject('database is locked') }, ['add_highlight', 'remove_highlight'], 'gold', 'Failed to save. Please try again.'],
  ])('adds the new colour before removing the old one when %s', async (_label, handlers, calls, shownColor, message) => {
    await mountReader({ get_highlights_for_chapter: () => [gold], ...handlers });
    fireEvent.click(line(101));
    expect(currentColors()).toEqual(['gold']);
    fireEvent.click(colorButton('rose'));
    await settle();

    expect(studyCalls().map((call) => call.cmd)).toEqual(calls);
    if (calls.includes('remove_highlight')) expect(bridge.argsOf('remove_highlight')).toEqual([{ id: 7 }]);
    expect(drawn(101)).toBe(`<span class="verse-highlighted-${shownColor}">${chapter[0].text}</span>`);
    expect(toasts()).toEqual([message]);
    expect(toolbar()).toBeNull();
  });

  it('keeps both highlights listed when only the removal of the old one failed', async () => {
    await mountReader({ get_highlights_for_chapter: () => [gold], remove_highlight: () => Promise.reject('busy') });
    fireEvent.click(line(101));
    fireEvent.click(colorButton('rose'));
    await settle();
    fireEvent.click(line(101));
    expect(currentColors()).toEqual(['rose']);
  });

  it('removes only the highlight over the selected range, and a selection over unmarked text removes nothing', async () => {
    await mountReader({ get_highlights_for_chapter: () => [gold, highlight(8, 'sky', 0, 3)] });

    selectInVerse(101, 8, 13);
    expect(currentColors()).toEqual([]);
    fireEvent.click(colorButton('gold'));
    await settle();
    expect(studyCalls()).toEqual([
      { cmd: 'add_highlight', args: { verseId: 101, color: 'gold', startOffset: 8, endOffset: 13, highlightedText: 'angel' } },
    ]);

    selectInVerse(101, 0, 3);
    expect(currentColors()).toEqual(['sky']);
    fireEvent.click(colorButton('sky'));
    await settle();
    expect(bridge.argsOf('remove_highlight')).toEqual([{ id: 8 }]);
    expect(line(101).querySelector('.verse-highlighted-sky')).toBeNull();
    expect(line(101).querySelector('.verse-highlighted-gold')).not.toBeNull();
    expect(toasts()).toEqual(['Highlight saved', 'Highlight removed']);
  });
});

describe('notes', () => {
  it('shows the later of two notes on one verse', async () => {
    await mountReader({ get_notes_for_chapter: () => [note(1, 101, 'first'), note(2, 101, 'second')] });
    expect(line(102).querySelector('.note-marker')).toBeNull();
    fireEvent.click(screen.getByTitle('View note'));
    expect(document.querySelector<HTMLTextAreaElement>('.note-editor-textarea')!.value).toBe('second');
    expect(screen.queryByTitle('View note')).toBeNull();
  });

  it('keeps the editor open with its text when the save fails, and saves on a later try', async () => {
    let fail = true;
    await mountReader({
      add_note: ({ verseId, text }) => (fail ? Promise.reject('database is locked') : { id: 5, verse_id: verseId, text }),
    });
    fireEvent.click(line(102));
    fireEvent.click(screen.getByTitle('Add note'));
    const area = document.querySelector<HTMLTextAreaElement>('.note-editor-textarea')!;
    fireEvent.input(area, { target: { value: '  Hope and faith  ' } });
    fireEvent.click(screen.getByText('Save'));
    await settle();

    expect(bridge.argsOf('add_note')).toEqual([{ verseId: 102, text: 'Hope and faith' }]);
    expect(document.querySelector<HTMLTextAreaElement>('.note-editor-textarea')!.value).toBe('  Hope and faith  ');
    expect(toasts()).toEqual(['Failed to save. Please try again.']);

    fail = false;
    fireEvent.click(screen.getByText('Save'));
    await settle();
    expect(document.querySelector('.note-editor')).toBeNull();
    expect(line(102).querySelector('.note-marker')).not.toBeNull();
    expect(toasts()).toEqual(['Failed to save. Please try again.', 'Note saved']);
  });
});

describe('a changed note is never dropped unasked', () => {
  const area = () => document.querySelector<HTMLTextAreaElement>('.note-editor-textarea');
  const question = () => document.querySelector('.note-editor-confirm-text')?.textContent ?? null;
  const escape = () => fireEvent.keyDown(area()!, { key: 'Escape' });

  async function typeNote(notes: NoteRecord[] = []) {
    await mountReader({ get_notes_for_chapter: () => notes });
    fireEvent.click(line(102));
    fireEvent.click(screen.getByTitle(notes.length > 0 ? 'Edit note' : 'Add note'));
  }

  // Each way of leaving the editor, and what has happened once the user discards.
  it.each<[string, () => void, () => void]>([
    ['Escape in the field', escape, () => expect(area()).toBeNull()],
    [
      "another verse's note",
      () => {
        if (!toolbar()) fireEvent.click(line(101));
        fireEvent.click(screen.getByTitle('Add note'));
      },
      () => expect(document.querySelector('.note-editor')!.getAttribute('data-verse-id')).toBe('101'),
    ],
    [
      'a step of the page away from the chapter',
      () => whenNothingUnsaved(leftChapter),
      () => expect(leftChapter).toHaveBeenCalledTimes(1),
    ],
  ])('%s asks "Discard changes?", keeps the text until the user discards', async (_, leave, leftBehind) => {
    await typeNote();
    fireEvent.input(area()!, { target: { value: 'A seed, if it be a true seed' } });
    leave();
    await settle();
    expect([question(), area()?.value]).toEqual(['Discard changes?', 'A seed, if it be a true seed']);
    expect(document.activeElement!.textContent).toBe('Keep Editing');
    expect(leftChapter).not.toHaveBeenCalled();

    // Keeping goes back to the text; Escape on the question keeps too.
    fireEvent.click(screen.getByText('Keep Editing'));
    expect([question(), document.activeElement]).toEqual([null, area()]);
    leave();
    await settle();
    fireEvent.keyDown(document.activeElement!, { key: 'Escape' });
    expect([question(), area()?.value]).toEqual([null, 'A seed, if it be a true seed']);

    leave();
    await settle();
    fireEvent.click(screen.getByText('Discard'));
    await settle();
    leftBehind();
    expect(bridge.argsOf('add_note')).toEqual([]);
  });

  it.each<[string, NoteRecord[], string | null]>([
    ['an empty new note', [], ''],
    ['a note left as it was', [note(7, 102, 'Faith grows')], null],
    ['a note typed back to what it was', [note(7, 102, 'Faith grows')], 'Faith grows'],
  ])('Escape closes %s at once', async (_, notes, typed) => {
    await typeNote(notes);
    if (typed !== null) {
      fireEvent.input(area()!, { target: { value: `${typed} and more` } });
      fireEvent.input(area()!, { target: { value: typed } });
    }
    escape();
    expect([question(), area()]).toEqual([null, null]);
  });

  it('answers the window close: typed text is held only while the note differs, and nothing is asked', async () => {
    const holdsUnsaved = () => window.__LECTARIA_HOLDS_UNSAVED__?.();
    await typeNote([note(7, 102, 'Faith grows')]);
    expect(holdsUnsaved()).toBe(false);
    fireEvent.input(area()!, { target: { value: 'Faith grows as a seed' } });
    await settle();
    expect([holdsUnsaved(), question()]).toEqual([true, null]);
    fireEvent.input(area()!, { target: { value: 'Faith grows' } });
    await settle();
    expect(holdsUnsaved()).toBe(false);
  });

  it('a click elsewhere in the chapter keeps the editor and its text', async () => {
    await typeNote();
    fireEvent.input(area()!, { target: { value: 'Nourish it' } });
    fireEvent.click(line(101));
    fireEvent.click(document.querySelector('.verse-header')!);
    expect([question(), area()?.value]).toEqual([null, 'Nourish it']);
  });
});

describe('copy', () => {
  it.each<[string, () => Promise<void>, string]>([
    ['copies the verse with a reference built from book, chapter and number', () => Promise.resolve(), 'Verse copied'],
    ['reports a clipboard that refuses', () => Promise.reject(new Error('denied')), 'Could not copy to clipboard'],
  ])('%s', async (_label, writeText, message) => {
    const write = vi.spyOn(navigator.clipboard, 'writeText').mockImplementation(writeText);
    await mountReader();
    fireEvent.click(line(102));
    fireEvent.click(screen.getByTitle('Copy verse'));
    await settle();
    expect(write).toHaveBeenCalledWith('Faith is not to have a perfect knowledge. — Alma 32:2');
    expect(toasts()).toEqual([message]);
  });
});

describe('translation selector', () => {
  const choose = (language: string) =>
    fireEvent.change(document.querySelector('.translate-select')!, { target: { value: language } });

  it.each([
    ['Command translate_chapter not found', 'Translation failed. Please try again.'],
    ['Could not connect to the AI ENGINE', 'Translation needs the AI engine. Set it up in the Scripture Assistant.'],
    ['model "mistral:7b" not found', 'Translation needs the AI engine. Set it up in the Scripture Assistant.'],
  ])('answers the failure "%s" with "%s" and returns to English', async (error, message) => {
    await mountReader({ translate_chapter: () => Promise.reject(error) });
    choose('Spanish');
    await settle();
    expect(toasts()).toEqual([message]);
    expect(document.querySelector<HTMLSelectElement>('.translate-select')!.value).toBe('');
    expect(document.querySelector('.translate-loading')).toBeNull();
  });

  it('shows each translated verse under its verse until English is chosen', async () => {
    await mountReader({
      translate_chapter: () => ({
        from_cache: false,
        translations: [
          { verse_id: 101, verse_number: 1, translated_text: 'Y el ángel habló.' },
          { verse_id: 102, verse_number: 2, translated_text: '' },
        ],
      }),
    });
    choose('Spanish');
    await settle();
    expect(bridge.argsOf('translate_chapter')).toEqual([{ book: 'Alma', chapter: 32, targetLanguage: 'Spanish' }]);
    expect([...document.querySelectorAll('.verse-translation')].map((p) => p.textContent)).toEqual([
      'Spanish: Y el ángel habló.',
    ]);
    choose('');
    expect(document.querySelector('.verse-translation')).toBeNull();
  });
});

describe('reading aloud and scrolling', () => {
  it('marks the verse being read and clears the mark when the reading ends', async () => {
    await mountReader();
    const marked = () => [...document.querySelectorAll('.verse-reading-current')].map((el) => el.getAttribute('data-verse-id'));
    bridge.emit('tts-verse-playing', { verseId: 102, verseIndex: 1, totalVerses: 2 });
    await settle();
    expect(marked()).toEqual(['102']);
    bridge.emit('tts-verse-playing', { verseId: null, verseIndex: 2, totalVerses: 2 });
    await settle();
    expect(marked()).toEqual([]);
  });

  it.each([
    [2, ['102']],
    [99, []],
  ])('serves a request to scroll to verse %s, found or not', async (verseNumber, flashed) => {
    const onScrolledToVerse = vi.fn();
    await mountReader({}, { scrollToVerse: verseNumber, onScrolledToVerse });
    await waitFor(() => expect(onScrolledToVerse).toHaveBeenCalledTimes(1));
    expect([...document.querySelectorAll('.verse-flash')].map((el) => el.getAttribute('data-verse-id'))).toEqual(flashed);
  });
});

describe('chapter bar', () => {
  const neighbours = { onPrevBook: () => undefined, onNextBook: () => undefined };
  it.each<[string, Partial<VerseDisplayProps>, string[] | null]>([
    ['the first chapter', { chapterNumber: 1, numChapters: 3, ...neighbours }, ['← Prev Book', 'Chapter 1 of 3', 'Next Chapter →']],
    ['the last chapter', { chapterNumber: 3, numChapters: 3, ...neighbours }, ['← Previous Chapter', 'Chapter 3 of 3', 'Next Book →']],
    ['a first chapter without neighbouring books', { chapterNumber: 1, numChapters: 3 }, ['← Previous Chapter', 'Chapter 1 of 3', 'Next Chapter →']],
    ['a book opened by reference (no chapter count)', { chapterNumber: 1, numChapters: undefined }, null],
  ])('at %s', async (_label, props, expected) => {
    await mountReader({}, props);
    const bar = document.querySelector('.chapter-nav');
    expect(bar ? [...bar.children].map((el) => el.textContent) : null).toEqual(expected);
  });
});

describe('the toolbar by keyboard', () => {
  const key = (target: Element, name: string) => fireEvent.keyDown(target, { key: name });

  it('opens on Enter at a focused verse, marks the verse, and highlights it without a mouse', async () => {
    await mountReader();
    expect(line(101).tabIndex).toBe(0);
    line(101).focus();
    key(line(101), 'Enter');
    expect(toolbar()).not.toBeNull();
    expect(line(101).classList.contains('verse-active')).toBe(true);
    expect(line(102).classList.contains('verse-active')).toBe(false);
    expect(document.activeElement).toBe(colorButton('gold'));

    fireEvent.click(document.activeElement!);
    await settle();
    expect(bridge.argsOf('add_highlight')).toEqual([{ verseId: 101, color: 'gold' }]);
    expect(toolbar()).toBeNull();
    expect(line(101).classList.contains('verse-active')).toBe(false);
    // The focus goes back to the verse, so the reader can be walked on from there.
    expect(document.activeElement).toBe(line(101));
  });

  it('closes the toolbar, then the note editor, on Escape, but not on Escape in a field of another view', async () => {
    await mountReader();
    const outside = document.body.appendChild(document.createElement('input'));
    line(102).focus();
    key(line(102), 'Enter');
    key(outside, 'Escape');
    expect(toolbar()).not.toBeNull();
    key(document.activeElement!, 'Escape');
    expect(toolbar()).toBeNull();
    expect(document.activeElement).toBe(line(102));

    key(line(102), 'Enter');
    fireEvent.click(screen.getByTitle('Add note'));
    const area = document.querySelector<HTMLTextAreaElement>('.note-editor-textarea')!;
    fireEvent.input(area, { target: { value: 'half a thought' } });
    // A toolbar opened meanwhile goes first; the editor keeps its text.
    line(101).focus();
    key(line(101), 'Enter');
    key(document.activeElement!, 'Escape');
    expect(toolbar()).toBeNull();
    expect(document.querySelector<HTMLTextAreaElement>('.note-editor-textarea')!.value).toBe('half a thought');
    // In the editor, Escape asks before it drops the changed text, and closes at once once nothing changed.
    key(area, 'Escape');
    expect(document.querySelector('.note-editor-confirm-text')!.textContent).toBe('Discard changes?');
    fireEvent.input(area, { target: { value: '' } });
    fireEvent.click(screen.getByText('Keep Editing'));
    key(area, 'Escape');
    expect(document.querySelector('.note-editor')).toBeNull();
    expect(bridge.argsOf('add_note')).toEqual([]);
    outside.remove();
  });

  it('leaves the note marker of the first verse after its text, as on every other verse', async () => {
    await mountReader({ get_notes_for_chapter: () => [note(1, 101, 'a'), note(2, 102, 'b')] });
    for (const id of [101, 102]) {
      const content = line(id).querySelector('.verse-content')!;
      expect([...content.children].map((child) => child.className)).toEqual(['verse-text', 'note-marker']);
    }
  });
});
