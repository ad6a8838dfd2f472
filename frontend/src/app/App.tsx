import { AiPanel } from '../assistant';
import { FirstRunSetup } from '../firstrun';
import { TtsGlobalBanner, useTtsBanner } from '../readaloud';
import { SearchBar } from '../search';
import { Tutorial } from '../tutorial';
import { OpenBookIcon } from '../icons/icons';
import { ToastContainer } from '../ui/toast';
import { AppHeader } from './AppHeader';
import { FullView } from './FullView';
import { MainArea } from './MainArea';
import { isFullScreen } from './navigation';
import { Sidebar } from './Sidebar';
import { useAppearance } from './useAppearance';
import { useAssistantPanel } from './useAssistantPanel';
import { useIntroductions } from './useIntroductions';
import { useNavigation } from './useNavigation';
import { useRecoveryNotice } from './useRecoveryNotice';
import { useTabOrder } from './useTabOrder';

/** The page: each part gets from the page-wide hooks only what it shows and changes. */
export function App() {
  // The stored verse size is asked for before the first tab's books.
  const appearance = useAppearance();
  const navigation = useNavigation();
  const { nav } = navigation;
  const { tabOrder, reorderTabs } = useTabOrder();
  const { assistantOpen, assistantToggleRef, toggleAssistant, closeAssistant } = useAssistantPanel();
  const introductions = useIntroductions();
  const ttsBanner = useTtsBanner();
  useRecoveryNotice();
  return (
    <div class="app">
      <AppHeader
        activeTab={nav.tab}
        onTabChange={navigation.changeTab}
        tabOrder={tabOrder}
        onReorder={reorderTabs}
        isDark={appearance.isDark}
        onToggleTheme={appearance.toggleTheme}
        screen={nav.screen}
        onToggleFullScreen={navigation.toggleFullScreen}
        assistantOpen={assistantOpen}
        assistantToggleRef={assistantToggleRef}
        onToggleAssistant={toggleAssistant}
        onOpenTutorial={introductions.openTutorial}
      />
      <div class="search-row">
        <SearchBar
          activeTab={nav.tab}
          onVerseSelect={navigation.selectVerseResult}
          onHymnSelect={(hymn) => navigation.openHymn(hymn.hymn_number)}
          onSearchResults={navigation.showSearchResults}
          onNavigateReference={navigation.navigateToReference}
        />
        <button
          type="button"
          class="journey-btn"
          title="My Journey"
          onClick={() => navigation.openFullScreen('journey')}
        >
          <OpenBookIcon size={16} />
          <span class="journey-btn-label">My Journey</span>
        </button>
      </div>
      {ttsBanner && <TtsGlobalBanner banner={ttsBanner} />}
      {/* The screen shown decides what a narrow window keeps of the sidebar (responsive.css). */}
      <div class="app-body" data-screen={nav.screen.name}>
        {!isFullScreen(nav.screen) && <Sidebar nav={nav} actions={navigation} />}
        <main class="app-content" ref={navigation.contentRef}>
          <MainArea
            nav={nav}
            actions={navigation}
            renderFullView={(name) => (
              <FullView
                name={name}
                onClose={navigation.closeFullScreen}
                onNavigate={navigation.navigateToReference}
                theme={appearance.theme}
                onThemeChange={appearance.changeTheme}
                onShowTutorial={introductions.openTutorial}
              />
            )}
          />
        </main>
        {assistantOpen && (
          <AiPanel bookTitle={nav.book?.title ?? null} chapterNumber={nav.chapter} onClose={closeAssistant} />
        )}
      </div>
      {introductions.showTutorial && <Tutorial onComplete={introductions.tutorialDone} />}
      {!introductions.showTutorial && introductions.showFirstRun && (
        <FirstRunSetup onComplete={introductions.setupDone} />
      )}
      <ToastContainer />
    </div>
  );
}
