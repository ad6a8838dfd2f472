import { BookList, hymnalEntries, HYMNS_TAB } from '../browse';
import type { Navigation } from './navigation';
import type { NavigationActions } from './useNavigation';

/** The sidebar of a volume tab whose volumes hold no books in the library. */
const NO_BOOKS = 'No books in this volume yet.';

interface SidebarProps {
  nav: Navigation;
  actions: Pick<NavigationActions, 'pickHymnalEntry' | 'pickBook' | 'backToBooks'>;
}

export function Sidebar({ nav, actions }: SidebarProps) {
  if (nav.tab === HYMNS_TAB) {
    return (
      <BookList
        books={hymnalEntries(nav.hymnList)}
        onSelect={actions.pickHymnalEntry}
        selectedBook={nav.book}
        selectedChapter={nav.chapter}
        title="Hymnal"
      />
    );
  }
  const inBook = nav.screen.name === 'chapters' || nav.screen.name === 'chapter';
  return (
    <BookList
      books={nav.books}
      onSelect={actions.pickBook}
      selectedBook={nav.book}
      selectedChapter={nav.chapter}
      title={nav.screen.name === 'search' ? `Results (${nav.searchResults.length})` : 'Books'}
      onBack={inBook ? actions.backToBooks : undefined}
      emptyText={nav.booksPending ? undefined : NO_BOOKS}
    />
  );
}
