import { BookList } from '../browse/BookList';
import { ChapterGrid } from '../browse/ChapterGrid';
import { hymnalEntries } from '../browse/entries';
import { HYMNS_TAB } from '../browse/tabs';
import { VolumeNav } from '../browse/VolumeNav';
import { WelcomeHome } from '../home/WelcomeHome';
import { HymnViewer } from '../hymns/HymnViewer';
import { BookmarkIcon, GearIcon, MoonIcon, OpenBookIcon, SunIcon } from '../icons/icons';
import { TtsGlobalBanner } from '../readaloud/TtsGlobalBanner';
import { VerseDisplay } from '../reader/VerseDisplay';
import { SearchBar } from '../search/SearchBar';
import { SearchResults } from '../search/SearchResults';
import { SettingsPanel } from '../settings/SettingsPanel';
import { StudyView } from '../study/StudyView';
import { Tutorial } from '../tutorial/Tutorial';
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
  if (app.view === 'study') {
    return <StudyView onClose={app.closeView} onNavigate={(title, chapter) => app.navigateToReference(title, chapter)} />;
  }
  if (app.view === 'settings') {
    return (
      <SettingsPanel
        onClose={app.closeView}
        theme={app.theme}
        onThemeChange={app.changeTheme}
        onShowTutorial={app.openTutorial}
      />
    );
  }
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
  if (app.activeTab === HYMNS_TAB && app.selectedHymn) {
    return <HymnViewer hymn={app.selectedHymn} onBack={app.hymnBack} />;
  }
  if (app.view === 'verses' && app.verses.length > 0 && app.selectedBook) {
    return (
      <VerseDisplay
        verses={app.verses}
        bookTitle={app.selectedBook.title}
        chapterNumber={app.selectedChapter}
        volumeTitle={app.activeTab === HYMNS_TAB ? undefined : app.activeTab}
        numChapters={app.selectedBook.num_chapters ?? undefined}
        onChapterChange={app.pickChapter}
        onBookClick={app.backToChapters}
        onVolumeClick={app.backToBooks}
        onNextBook={app.nextBook}
        onPrevBook={app.prevBook}
        scrollToVerse={app.scrollToVerse}
        onScrolledToVerse={app.verseScrolled}
      />
    );
  }
  if (app.view === 'search' && app.verses.length > 0) {
    return <SearchResults verses={app.verses} onOpen={(title, chapter) => app.navigateToReference(title, chapter)} />;
  }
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
          <button type="button" class="header-btn" title="My Study" onClick={() => app.toggleView('study')}>
            <BookmarkIcon size={18} />
          </button>
          <button type="button" class="header-btn" title="Tutorial" onClick={app.openTutorial}>
            <OpenBookIcon size={18} />
          </button>
          <button type="button" class="header-btn" title="Settings" onClick={() => app.toggleView('settings')}>
            <GearIcon size={18} />
          </button>
        </div>
      </header>
      <div class="search-row">
        <SearchBar
          activeTab={app.activeTab}
          onVerseSelect={app.selectVerseResult}
          onHymnSelect={(hymn) => app.openHymn(hymn.hymn_number)}
          onSearchResults={app.showSearchResults}
          onNavigateReference={app.navigateToReference}
        />
      </div>
      {app.ttsBanner && <TtsGlobalBanner banner={app.ttsBanner} />}
      <div class="app-body">
        {!fullViews.has(app.view) && <Sidebar app={app} />}
        <main class="app-content" ref={app.contentRef}>
          <MainArea app={app} />
        </main>
      </div>
      {app.showTutorial && <Tutorial onComplete={app.tutorialDone} />}
      <ToastContainer />
    </div>
  );
}
