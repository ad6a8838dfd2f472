import type { ComponentChildren, VNode } from 'preact';
import { AiPanel } from '../assistant/AiPanel';
import { BookList } from '../browse/BookList';
import { ChapterGrid } from '../browse/ChapterGrid';
import { hymnalEntries } from '../browse/entries';
import { HYMNS_TAB } from '../browse/tabs';
import { VolumeNav } from '../browse/VolumeNav';
import { WelcomeHome } from '../home/WelcomeHome';
import { HymnViewer } from '../hymns/HymnViewer';
import { FirstRunSetup } from '../firstrun/FirstRunSetup';
import { BookmarkIcon, BrainIcon, GearIcon, MoonIcon, OpenBookIcon, SunIcon } from '../icons/icons';
import { MyJourney } from '../journey/MyJourney';
import { TtsGlobalBanner } from '../readaloud/TtsGlobalBanner';
import { VerseDisplay } from '../reader/VerseDisplay';
import { SearchBar } from '../search/SearchBar';
import { SearchResults } from '../search/SearchResults';
import { SettingsPanel } from '../settings/SettingsPanel';
import { StudyView } from '../study/StudyView';
import { Tutorial } from '../tutorial/Tutorial';
import { isFullScreen, type FullScreenName } from './navigation';
import { ToastContainer } from '../ui/toast';
import { useAppState, type AppState } from './useAppState';
import { useRecoveryNotice } from './useRecoveryNotice';

function assertNever(screen: never): never {
  throw new Error(`No main area for the screen ${JSON.stringify(screen)}`);
}

/** Opens a chapter at its top: no verse to scroll to. */
const openChapterTop = (app: AppState) => (title: string, chapter: number) => app.navigateToReference(title, chapter);

/** A view that takes the whole body. */
function FullView({ app, name }: { app: AppState; name: FullScreenName }): VNode {
  switch (name) {
    case 'study':
      return <StudyView onClose={app.closeFullScreen} onNavigate={openChapterTop(app)} />;
    case 'journey':
      return <MyJourney onClose={app.closeFullScreen} onNavigate={app.navigateToReference} />;
    case 'settings':
      return (
        <SettingsPanel
          onClose={app.closeFullScreen}
          theme={app.theme}
          onThemeChange={app.changeTheme}
          onShowTutorial={app.openTutorial}
        />
      );
  }
}

/**
 * What the main area shows: a full view in spite of anything else, then the
 * error banner, then the loading indicator, then the screen.
 */
function MainArea({ app }: { app: AppState }) {
  const { nav } = app;
  const { screen, status, book } = nav;
  if (isFullScreen(screen)) return <FullView app={app} name={screen.name} />;
  // Own keys: an alert is a new element, never the loading indicator's changed in place.
  if (status.name === 'failed') {
    return (
      <div class="content-area" key="failed">
        <div class="error-banner" role="alert">
          {status.text}
        </div>
      </div>
    );
  }
  if (status.name === 'loading') {
    return (
      <div class="content-area" key="loading">
        <div class="loading-indicator" role="status">
          Loading...
        </div>
      </div>
    );
  }
  const welcome = <WelcomeHome onNavigate={app.navigateToReference} />;
  switch (screen.name) {
    case 'home':
      return welcome;
    case 'hymn':
      return <HymnViewer hymn={screen.hymn} onBack={app.hymnBack} />;
    case 'chapter':
      if (!book) return welcome;
      return (
        <VerseDisplay
          verses={screen.verses}
          bookTitle={book.title}
          chapterNumber={nav.chapter}
          volumeTitle={nav.tab === HYMNS_TAB ? undefined : nav.tab}
          numChapters={book.num_chapters ?? undefined}
          onChapterChange={app.pickChapter}
          onBookClick={app.backToChapters}
          onVolumeClick={app.backToBooks}
          onNextBook={app.nextBook}
          onPrevBook={app.prevBook}
          scrollToVerse={screen.scrollToVerse}
          onScrolledToVerse={app.verseScrolled}
        />
      );
    case 'search':
      return <SearchResults verses={screen.verses} onOpen={openChapterTop(app)} />;
    case 'chapters':
      // A book opened by reference has no chapter count to lay out.
      if (!book?.num_chapters) return welcome;
      return <ChapterGrid bookTitle={book.title} numChapters={book.num_chapters} onSelect={app.pickChapter} />;
    default:
      return assertNever(screen);
  }
}

/** The sidebar of a volume tab whose volumes hold no books in the library. */
const NO_BOOKS = 'No books in this volume yet.';

function Sidebar({ app }: { app: AppState }) {
  const { nav } = app;
  if (nav.tab === HYMNS_TAB) {
    return (
      <BookList
        books={hymnalEntries(nav.hymnList)}
        onSelect={app.pickHymnalEntry}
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
      onSelect={app.pickBook}
      selectedBook={nav.book}
      selectedChapter={nav.chapter}
      title={nav.screen.name === 'search' ? `Results (${nav.searchResults.length})` : 'Books'}
      onBack={inBook ? app.backToBooks : undefined}
      emptyText={nav.booksPending ? undefined : NO_BOOKS}
    />
  );
}

interface HeaderToggleProps {
  title: string;
  open: boolean;
  onClick: () => void;
  children: ComponentChildren;
}

/** A header button that opens and closes a view or panel, and says which it is now. */
function HeaderToggle({ title, open, onClick, children }: HeaderToggleProps) {
  return (
    <button type="button" class="header-btn" title={title} aria-pressed={open} onClick={onClick}>
      {children}
    </button>
  );
}

export function App() {
  const app = useAppState();
  useRecoveryNotice();
  return (
    <div class="app">
      <header class="app-header">
        <h1 class="app-title">Lectaria</h1>
        <VolumeNav
          activeTab={app.nav.tab}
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
          <HeaderToggle
            title="My Study"
            open={app.nav.screen.name === 'study'}
            onClick={() => app.toggleFullScreen('study')}
          >
            <BookmarkIcon size={18} />
          </HeaderToggle>
          <HeaderToggle title="AI Assistant" open={app.aiPanelOpen} onClick={app.toggleAssistant}>
            <BrainIcon size={18} />
          </HeaderToggle>
          <button type="button" class="header-btn" title="Tutorial" onClick={app.openTutorial}>
            <OpenBookIcon size={18} />
          </button>
          <HeaderToggle
            title="Settings"
            open={app.nav.screen.name === 'settings'}
            onClick={() => app.toggleFullScreen('settings')}
          >
            <GearIcon size={18} />
          </HeaderToggle>
        </div>
      </header>
      <div class="search-row">
        <SearchBar
          activeTab={app.nav.tab}
          onVerseSelect={app.selectVerseResult}
          onHymnSelect={(hymn) => app.openHymn(hymn.hymn_number)}
          onSearchResults={app.showSearchResults}
          onNavigateReference={app.navigateToReference}
        />
        <button type="button" class="journey-btn" title="My Journey" onClick={() => app.openFullScreen('journey')}>
          <OpenBookIcon size={16} /> My Journey
        </button>
      </div>
      {app.ttsBanner && <TtsGlobalBanner banner={app.ttsBanner} />}
      <div class="app-body">
        {!isFullScreen(app.nav.screen) && <Sidebar app={app} />}
        <main class="app-content" ref={app.contentRef}>
          <MainArea app={app} />
        </main>
        {app.aiPanelOpen && (
          <AiPanel bookTitle={app.nav.book?.title ?? null} chapterNumber={app.nav.chapter} onClose={app.closeAssistant} />
        )}
      </div>
      {app.showTutorial && <Tutorial onComplete={app.tutorialDone} />}
      {!app.showTutorial && app.showFirstRun && <FirstRunSetup onComplete={app.setupDone} />}
      <ToastContainer />
    </div>
  );
}
