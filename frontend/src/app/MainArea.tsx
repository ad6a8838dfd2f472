import type { VNode } from 'preact';
import { ChapterGrid, HYMNS_TAB } from '../browse';
import { WelcomeHome } from '../home';
import { HymnViewer } from '../hymns';
import { VerseDisplay } from '../reader';
import { SearchResults } from '../search';
import { isFullScreen, type FullScreenName, type Navigation } from './navigation';
import type { NavigationActions } from './useNavigation';

function assertNever(screen: never): never {
  throw new Error(`No main area for the screen ${JSON.stringify(screen)}`);
}

interface MainAreaProps {
  nav: Navigation;
  actions: Pick<
    NavigationActions,
    | 'navigateToReference'
    | 'hymnBack'
    | 'pickChapter'
    | 'backToChapters'
    | 'backToBooks'
    | 'nextBook'
    | 'prevBook'
    | 'verseScrolled'
  >;
  /** A full view, which takes the main area in spite of anything else. */
  renderFullView: (name: FullScreenName) => VNode;
}

/**
 * What the main area shows: a full view in spite of anything else, then the
 * error banner, then the loading indicator, then the screen.
 */
export function MainArea({ nav, actions, renderFullView }: MainAreaProps) {
  const { screen, status, book } = nav;
  if (isFullScreen(screen)) return renderFullView(screen.name);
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
  const welcome = <WelcomeHome onNavigate={actions.navigateToReference} />;
  switch (screen.name) {
    case 'home':
      return welcome;
    case 'hymn':
      return <HymnViewer hymn={screen.hymn} onBack={actions.hymnBack} />;
    case 'chapter':
      if (!book) return welcome;
      return (
        <VerseDisplay
          verses={screen.verses}
          bookTitle={book.title}
          chapterNumber={nav.chapter}
          volumeTitle={nav.tab === HYMNS_TAB ? undefined : nav.tab}
          numChapters={book.num_chapters ?? undefined}
          onChapterChange={actions.pickChapter}
          onBookClick={actions.backToChapters}
          onVolumeClick={actions.backToBooks}
          onNextBook={actions.nextBook}
          onPrevBook={actions.prevBook}
          scrollToVerse={screen.scrollToVerse}
          onScrolledToVerse={actions.verseScrolled}
        />
      );
    case 'search':
      // Opens a chapter at its top: no verse to scroll to.
      return (
        <SearchResults
          verses={screen.verses}
          onOpen={(title, chapter) => actions.navigateToReference(title, chapter)}
        />
      );
    case 'chapters':
      // A book opened by reference has no chapter count to lay out.
      if (!book?.num_chapters) return welcome;
      return <ChapterGrid bookTitle={book.title} numChapters={book.num_chapters} onSelect={actions.pickChapter} />;
    default:
      return assertNever(screen);
  }
}
