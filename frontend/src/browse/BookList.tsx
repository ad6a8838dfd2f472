import { useEffect, useRef } from 'preact/hooks';
import { ChevronLeftIcon } from '../icons/icons';
import type { SidebarEntry } from './entries';

interface Props {
  books: SidebarEntry[];
  onSelect: (entry: SidebarEntry) => void;
  selectedBook: SidebarEntry | null;
  selectedChapter: number | null;
  title?: string;
  onBack?: () => void;
  /** Shown in place of the list when it is empty (a volume without books); nothing while it loads. */
  emptyText?: string;
}

/** The sidebar: the books of the active tab (or the hymnal), the selected one marked with its chapter. */
export function BookList({ books, onSelect, selectedBook, selectedChapter, title, onBack, emptyText }: Props) {
  const list = useRef<HTMLDivElement>(null);
  // A chapter opened from anywhere (a reference, a search result, My Study)
  // shows its book in the list, however far down it is.
  useEffect(() => {
    list.current?.querySelector('.book-list-item.active')?.scrollIntoView?.({ block: 'nearest' });
  }, [selectedBook?.id, selectedBook?.title, selectedChapter, books]);

  return (
    <aside class="book-list">
      <div class="book-list-header">
        {onBack && (
          <button type="button" class="book-list-back" onClick={onBack}>
            <ChevronLeftIcon size={14} />
            {' Back'}
          </button>
        )}
        <span class="book-list-title">{title || 'Books'}</span>
      </div>
      <div class="book-list-items" ref={list}>
        {books.length === 0 && emptyText && <p class="book-list-empty">{emptyText}</p>}
        {books.map((entry, index) => {
          const active = selectedBook !== null && selectedBook.id === entry.id;
          return (
            <button
              key={`${index}:${entry.id}`}
              type="button"
              class={active ? 'book-list-item active' : 'book-list-item'}
              aria-current={active ? 'true' : undefined}
              onClick={() => onSelect(entry)}
            >
              <span class="book-list-item-name">{entry.title}</span>
              {active && selectedChapter !== null && (
                <span class="book-list-item-chapter">Ch. {selectedChapter}</span>
              )}
              {!active && (entry.num_chapters ?? 0) > 0 && (
                <span class="book-list-item-chapters">{entry.num_chapters} ch</span>
              )}
            </button>
          );
        })}
      </div>
    </aside>
  );
}
