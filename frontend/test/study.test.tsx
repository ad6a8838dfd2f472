import { cleanup, fireEvent, render, screen } from '@testing-library/preact';
import { render as paint } from 'preact';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { HighlightWithVerseRecord, NoteWithVerseRecord } from '../src/api/types';
import { StudyView } from '../src/study/StudyView';
import { deferred, installBridge, type CommandHandler, type FakeBridge } from './fakeBridge';
import { settle } from './settle';

const verseFields = { reference: 'Alma 32:21', book_title: 'Alma', volume_title: 'Book of Mormon', chapter_number: 32, verse_number: 21 };

const highlight = (id: number, color: string, text: string, reference: string | null = 'Alma 32:21'): HighlightWithVerseRecord => ({
  id,
  verse_id: 9,
  color,
  created_at: 1,
  start_offset: null,
  end_offset: null,
  highlighted_text: null,
  text,
  ...verseFields,
  reference,
});

const note = (id: number, text: string): NoteWithVerseRecord => ({
  id,
  verse_id: 9,
  text,
  created_at: 1,
  updated_at: 1,
  verse_text: 'And now as I said concerning faith',
  ...verseFields,
  book_title: 'Ether',
  chapter_number: 12,
});

let bridge: FakeBridge;
const onNavigate = vi.fn();

async function openStudy(commands: Record<string, CommandHandler>) {
  bridge = installBridge({ get_all_highlights: () => [], get_all_notes: () => [], ...commands });
  render(<StudyView onClose={() => undefined} onNavigate={onNavigate} />);
  await settle();
}

const entries = () => [...document.querySelectorAll('.study-item')];

afterEach(() => {
  cleanup();
  vi.clearAllMocks();
});

describe('StudyView', () => {
  it('lists highlights with their colour, reference and shortened verse text', async () => {
    await openStudy({
      get_all_highlights: () => [
        highlight(1, 'sky', 'x'.repeat(150)),
        highlight(2, 'crimson', `${'y'.repeat(149)} tail`, null),
      ],
    });
    expect(bridge.argsOf('get_all_highlights')).toEqual([{ limit: 500, offset: 0 }]);
    const [whole, cut] = entries() as HTMLElement[];
    expect(whole.style.borderLeft).toBe('4px solid #6BA3BE');
    expect(whole.querySelector('.study-item-text')!.textContent).toBe('x'.repeat(150));
    expect(cut.style.borderLeft).toBe('4px solid #C5A55A');
    expect(cut.querySelector('.study-item-reference')!.textContent).toBe('Alma 32:21');
    expect(cut.querySelector('.study-item-text')!.textContent).toBe(`${'y'.repeat(149)}...`);
  });

  it('lists notes and opens an entry\'s chapter at its top', async () => {
    await openStudy({ get_all_notes: () => [note(1, '<script>alert(1)</script>')] });
    fireEvent.click(screen.getByText('Notes'));
    expect(entries().map((el) => el.textContent)).toEqual([
      'Alma 32:21And now as I said concerning faith<script>alert(1)</script>',
    ]);
    fireEvent.click(entries()[0]);
    expect(onNavigate).toHaveBeenCalledWith('Ether', 12);
  });

  it('says "Loading..." from its first paint until both lists arrive, never an empty state on the way', async () => {
    const highlights = deferred<HighlightWithVerseRecord[]>();
    bridge = installBridge({ get_all_highlights: () => highlights.promise, get_all_notes: () => [] });
    const shown = () => document.querySelector('.study-content')!.textContent;
    // Rendered without the test library's act, so the first paint is seen before any effect runs.
    const host = document.body.appendChild(document.createElement('div'));
    paint(<StudyView onClose={() => undefined} onNavigate={onNavigate} />, host);
    expect(shown()).toBe('Loading...');
    await settle();
    expect(shown()).toBe('Loading...');
    highlights.resolve([]);
    await settle();
    expect(document.querySelector('.study-empty-title')!.textContent).toBe('No highlights yet');
    paint(null, host);
    host.remove();
  });

  it('shows both empty states when the lists cannot be read', async () => {
    const logged = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    await openStudy({ get_all_notes: () => Promise.reject('database is locked') });
    expect(logged).toHaveBeenCalledWith('Failed to load study data:', 'database is locked');
    expect(document.querySelector('.study-empty-title')!.textContent).toBe('No highlights yet');
    expect(document.querySelector('.study-empty-desc')!.textContent).toBe('Click any verse while reading to add a highlight.');
    fireEvent.click(screen.getByText('Notes'));
    expect(document.querySelector('.study-empty-title')!.textContent).toBe('No notes yet');
    expect(document.querySelector('.study-empty-desc')!.textContent).toBe('Click the note icon on any verse to add a personal note.');
  });
});

describe('StudyView lists cut short by the program', () => {
  afterEach(cleanup);

  it.each([
    [200, 'Showing your 200 most recent highlights.'],
    [199, null],
  ])('with %i highlights names the list for what it is', async (count, label) => {
    await openStudy({ get_all_highlights: () => Array.from({ length: count }, (_, i) => highlight(i + 1, 'gold', 'text')) });
    expect(document.querySelector('.study-list-note')?.textContent ?? null).toBe(label);
    expect(entries()).toHaveLength(count);
  });

  it('labels a full note list as the most recent notes', async () => {
    await openStudy({ get_all_notes: () => Array.from({ length: 200 }, (_, i) => note(i + 1, 'n')) });
    fireEvent.click(screen.getByText('Notes'));
    expect(document.querySelector('.study-list-note')!.textContent).toBe('Showing your 200 most recent notes.');
  });
});
