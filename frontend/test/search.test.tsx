import { cleanup, fireEvent, render, screen } from '@testing-library/preact';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { VerseRecord } from '../src/api/types';
import { ToastContainer } from '../src/ui/toast';
import { SearchBar } from '../src/search/SearchBar';
import { SearchResults } from '../src/search/SearchResults';
import { installBridge, type CommandHandler, type FakeBridge } from './fakeBridge';
import { settle } from './settle';

const result = (n: number, overrides: Partial<VerseRecord> = {}): VerseRecord => ({
  id: n,
  verse_number: n,
  text: `Faith verse ${n}`,
  reference: `Alma 32:${n}`,
  book_title: 'Alma',
  volume_title: 'Book of Mormon',
  chapter_number: 32,
  ...overrides,
});
const results = (count: number) => Array.from({ length: count }, (_, i) => result(i + 1));

let bridge: FakeBridge;
const handlers = {
  onVerseSelect: vi.fn(),
  onHymnSelect: vi.fn(),
  onSearchResults: vi.fn(),
  onNavigateReference: vi.fn(),
};

async function searchFor(text: string, commands: Record<string, CommandHandler>, activeTab = 'BOOK OF MORMON') {
  bridge = installBridge({ resolve_reference: () => ({ found: false }), ...commands });
  render(
    <>
      <SearchBar activeTab={activeTab} {...handlers} />
      <ToastContainer />
    </>,
  );
  const input = document.querySelector<HTMLInputElement>('.search-input')!;
  fireEvent.input(input, { target: { value: text } });
  fireEvent.keyDown(input, { key: 'Enter' });
  await settle();
  return input;
}

const dropdownItems = () => [...document.querySelectorAll('.search-dropdown .search-result-item')];
const footer = () => document.querySelector('.search-dropdown-footer')?.textContent ?? null;

afterEach(() => {
  cleanup();
  vi.clearAllMocks();
});

describe('SearchBar', () => {
  it('jumps to a resolved reference without searching, and empties the input', async () => {
    const input = await searchFor(' Alma 32:21 ', {
      resolve_reference: () => ({ found: true, book_title: 'Alma', chapter: 32, verse: 21, volume_title: 'Book of Mormon' }),
    });
    expect(bridge.argsOf('resolve_reference')).toEqual([{ query: 'Alma 32:21' }]);
    expect(handlers.onNavigateReference).toHaveBeenCalledWith('Alma', 32, 21);
    expect(bridge.argsOf('search_lectaria')).toEqual([]);
    expect(input.value).toBe('');
    expect(document.querySelector('.search-dropdown')).toBeNull();
  });

  it.each<[number, number, string | null]>([
    [3, 3, null],
    [100, 8, 'Showing 8 of 100 results — see full list below'],
    [0, 0, null],
  ])('searches the verses when the text is no reference: %i results show %i entries', async (count, shown, footerText) => {
    await searchFor('faith', { search_lectaria: () => results(count) });
    expect(bridge.argsOf('search_lectaria')).toEqual([{ q: 'faith', limit: 100 }]);
    expect(dropdownItems()).toHaveLength(shown);
    expect(footer()).toBe(footerText);
    expect(handlers.onSearchResults).toHaveBeenCalledWith(results(count));
    // The count is told in the polite region the search bar keeps.
    expect(document.querySelector('.search-bar-container [role="status"][aria-live="polite"]')!.textContent).toBe(
      count === 0 ? 'No verses found' : `${count} verses found`,
    );
  });

  it.each(['search_lectaria', 'search_hymns'])('sends %s only whole words of a text past the allowance', async (command) => {
    const text = `${'seed '.repeat(99)}faithfully grows`;
    await searchFor(text, { [command]: () => [] }, command === 'search_hymns' ? 'HYMNS' : 'BOOK OF MORMON');
    expect(bridge.argsOf(command)[0]).toMatchObject({ q: 'seed '.repeat(99) });
  });

  it('labels verse entries and cuts long texts, and a picked entry closes the drop-down', async () => {
    const long = 'a'.repeat(101);
    await searchFor('faith', {
      search_lectaria: () => [result(1, { reference: ' ', book_title: '', chapter_number: 4, text: long, volume_title: '' })],
    });
    const entry = dropdownItems()[0];
    expect([...entry.children].map((el) => el.textContent)).toEqual(['Unknown 4:1', `${'a'.repeat(100)}...`]);
    fireEvent.click(entry);
    expect(handlers.onVerseSelect).toHaveBeenCalledTimes(1);
    expect(document.querySelector('.search-dropdown')).toBeNull();
  });

  it('searches only the hymnal on the hymns tab', async () => {
    await searchFor('John 3:16', {
      search_hymns: () => [{ hymn_number: 2, title: 'The Spirit of God', author: 'W. W. Phelps', composer: null, first_line: null }],
    }, 'HYMNS');
    expect(bridge.argsOf('resolve_reference')).toEqual([]);
    expect(handlers.onSearchResults).not.toHaveBeenCalled();
    expect(dropdownItems().map((el) => el.textContent)).toEqual(['#2 The Spirit of GodW. W. Phelps']);
    fireEvent.click(dropdownItems()[0]);
    expect(handlers.onHymnSelect).toHaveBeenCalledWith(expect.objectContaining({ hymn_number: 2 }));
  });

  it('reports a failed search and keeps the main area as it was', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    await searchFor('faith', { search_lectaria: () => Promise.reject('database is locked') });
    expect(screen.getByText('Search failed').className).toBe('toast toast-error');
    expect(handlers.onSearchResults).not.toHaveBeenCalled();
    expect(document.querySelector('.search-dropdown')).toBeNull();
    expect(document.querySelector<HTMLButtonElement>('.search-btn')!.textContent).toBe('Search');
  });

  it('closes the drop-down on Escape and on a press outside, and opens it again on focus', async () => {
    const input = await searchFor('faith', { search_lectaria: () => results(2) });
    fireEvent.keyDown(input, { key: 'Escape' });
    expect(document.querySelector('.search-dropdown')).toBeNull();
    fireEvent.focus(input);
    expect(dropdownItems()).toHaveLength(2);
    fireEvent.mouseDown(document.body);
    expect(document.querySelector('.search-dropdown')).toBeNull();
  });
});

describe('SearchResults', () => {
  it.each([
    [1, '1 verse found'],
    [3, '3 verses found'],
  ])('counts %i result(s) and opens a card\'s chapter at its top', (count, line) => {
    const onOpen = vi.fn();
    render(<SearchResults verses={results(count)} onOpen={onOpen} />);
    expect(document.querySelector('.search-result-count')!.textContent).toBe(line);
    expect(document.querySelectorAll('.search-result-card')).toHaveLength(count);
    fireEvent.click(document.querySelector('.search-result-card')!);
    expect(onOpen).toHaveBeenCalledWith('Alma', 32);
  });
});
