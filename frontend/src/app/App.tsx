import { BookList } from '../browse/BookList';
import { ChapterGrid } from '../browse/ChapterGrid';
import { hymnalEntries } from '../browse/entries';
import { HYMNS_TAB } from '../browse/tabs';
import { VolumeNav } from '../browse/VolumeNav';
import { WelcomeHome } from '../home/WelcomeHome';
import { MoonIcon, SunIcon } from '../icons/icons';
import { ToastContainer } from './toast';
import { useAppState, type AppState } from './useAppState';

/** Views that take the whole body, sidebar included. */
const fullViews = new Set(['study', 'settings', 'journey']);

/**
 * What the main area shows: the first rule that applies wins. Rules whose
 * view this build does not include render nothing but keep their place, so
 * the order holds for the rules after them.
 */
function MainArea({ app }: { app: AppState }) {
  if (fullViews.has(app.view)) return null;
  if (app.errorText) {
    return (
      <div class="content-area">
        <div class="error-banner">{app.errorText}</div>
      </div>
    );
  }
  if (app.loading) {
    return (
      <div class="content-area">
        <div class="loading-indicator">Loading...</div>
      </div>
    );
  }
  if (app.activeTab === HYMNS_TAB && app.selectedHymn) return null;
  if (app.view === 'verses' && app.verses.length > 0 && app.selectedBook) return null;
  if (app.view === 'search' && app.verses.length > 0) return null;
  if (app.view === 'chapters' && app.selectedBook?.num_chapters) {
    return (
      <ChapterGrid
        bookTitle={app.selectedBook.title}
        numChapters={app.selectedBook.num_chapters}
        onSelect={app.pickChapter}
      />
    );
  }
  return <WelcomeHome onNavigate={app.navigateToReference} />;
}

function Sidebar({ app }: { app: AppState }) {
  if (app.activeTab === HYMNS_TAB) {
    return (
      <BookList
        books={hymnalEntries(app.hymnList)}
        onSelect={app.pickHymnalEntry}
        selectedBook={app.selectedBook}
        selectedChapter={app.selectedChapter}
        title="Hymnal"
      />
    );
  }
  const inBook = app.view === 'chapters' || app.view === 'verses';
  return (
    <BookList
      books={app.books}
      onSelect={app.pickBook}
      selectedBook={app.selectedBook}
      selectedChapter={app.selectedChapter}
      title={app.view === 'search' ? `Results (${app.searchResults.length})` : 'Books'}
      onBack={inBook ? app.backToBooks : undefined}
    />
  );
}

export function App() {
  const app = useAppState();
  return (
    <div class="app">
      <header class="app-header">
        <h1 class="app-title">Lectaria</h1>
        <VolumeNav
          activeTab={app.activeTab}
          onTabChange={app.changeTab}
          tabOrder={app.tabOrder}
          onReorder={app.reorderTabs}
        />
        <div class="header-actions">
          <button
            type="button"
            class="header-btn"
            title={app.isDark ? 'Switch to light mode' : 'Switch to dark mode'}
            onClick={app.toggleTheme}
          >
            {app.isDark ? <SunIcon size={18} /> : <MoonIcon size={18} />}
          </button>
        </div>
      </header>
      <div class="app-body">
        {!fullViews.has(app.view) && <Sidebar app={app} />}
        <main class="app-content" ref={app.contentRef}>
          <MainArea app={app} />
        </main>
      </div>
      <ToastContainer />
    </div>
  );
}
