import { cleanup, render } from '@testing-library/preact';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { BookList } from '../src/browse/BookList';
import type { SidebarEntry } from '../src/browse/entries';
import { defaultTabOrder } from '../src/browse/tabs';
import { VolumeNav } from '../src/browse/VolumeNav';

const entry = (id: number, title: string): SidebarEntry => ({
  id,
  title,
  num_chapters: 3,
  book_order: id,
  volume_title: 'Book of Mormon',
});

afterEach(cleanup);

describe('the sidebar', () => {
  it('says so when a volume has no books, instead of an empty list', () => {
    const props = { onSelect: () => undefined, selectedBook: null, selectedChapter: null, emptyText: 'Nothing here.' };
    const { rerender } = render(<BookList books={[]} {...props} />);
    expect(document.querySelector('.book-list-items')!.textContent).toBe('Nothing here.');
    rerender(<BookList books={[entry(1, 'Alma')]} {...props} />);
    expect(document.querySelector('.book-list-empty')).toBeNull();
  });

  it('scrolls the book being read into view', () => {
    const scrolled = vi.spyOn(HTMLElement.prototype, 'scrollIntoView').mockImplementation(() => undefined);
    const books = [entry(1, 'Alma'), entry(2, 'Ether')];
    render(<BookList books={books} onSelect={() => undefined} selectedBook={books[1]} selectedChapter={12} />);
    expect(scrolled).toHaveBeenCalledWith({ block: 'nearest' });
    expect(scrolled.mock.contexts).toEqual([document.querySelector('.book-list-item.active')]);
  });

  it('names each volume tab to the pointer and to assistive technology, also when only its icon shows', () => {
    render(<VolumeNav activeTab="BIBLE" onTabChange={() => undefined} tabOrder={[...defaultTabOrder]} onReorder={() => undefined} />);
    const tabs = [...document.querySelectorAll('.volume-nav-tab')];
    expect(tabs.map((tab) => [tab.getAttribute('title'), tab.getAttribute('aria-label')])).toEqual(
      defaultTabOrder.map((key) => [key, key]),
    );
  });
});
