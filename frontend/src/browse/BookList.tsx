import { ChevronLeftIcon } from '../icons/icons';
import type { SidebarEntry } from './entries';

interface Props {
  books: SidebarEntry[];
  onSelect: (entry: SidebarEntry) => void;
  selectedBook: SidebarEntry | null;
  selectedChapter: number | null;
  title?: string;
  onBack?: () => void;
}

/** The sidebar: the books of the active tab (or the hymnal), the selected one marked with its chapter. */
export function BookList({ books, onSelect, selectedBook, selectedChapter, title, onBack }: Props) {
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
      <div class="book-list-items">
        {books.map((entry, index) => {
          const active = selectedBook !== null && selectedBook.id === entry.id;
          return (
            <button
              key={`${index}:${entry.id}`}
              type="button"
              class={active ? 'book-list-item active' : 'book-list-item'}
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
