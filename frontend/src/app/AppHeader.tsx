import type { ComponentChildren, RefObject } from 'preact';
import { useRef } from 'preact/hooks';
import { type TabKey, VolumeNav } from '../browse';
import { BookmarkIcon, BrainIcon, GearIcon, MoonIcon, OpenBookIcon, SunIcon } from '../icons/icons';
import { useResized } from '../ui/useResized';
import type { FullScreenName, Screen } from './navigation';

/**
 * How the header shows the volume tabs, most room first: labelled beside the
 * title, icons only beside it, icons on a row of their own under the title
 * and the buttons. The room decides, not the window's width: larger text or
 * the view's zoom leaves less of it in a wide window.
 */
const TAB_FITS = ['labels', 'icons', 'stacked'] as const;

function fitTabs(header: HTMLElement) {
  const nav = header.querySelector<HTMLElement>('.volume-nav');
  for (const fit of TAB_FITS) {
    header.dataset.tabs = fit;
    if (!nav || (nav.scrollWidth <= nav.clientWidth && header.scrollWidth <= header.clientWidth)) return;
  }
}

interface HeaderToggleProps {
  title: string;
  open: boolean;
  onClick: () => void;
  buttonRef?: RefObject<HTMLButtonElement | null>;
  children: ComponentChildren;
}

/** A header button that opens and closes a view or panel, and says which it is now. */
function HeaderToggle({ title, open, onClick, buttonRef, children }: HeaderToggleProps) {
  return (
    <button ref={buttonRef} type="button" class="header-btn" title={title} aria-pressed={open} onClick={onClick}>
      {children}
    </button>
  );
}

interface AppHeaderProps {
  activeTab: TabKey;
  onTabChange: (tab: TabKey) => void;
  tabOrder: TabKey[];
  onReorder: (order: TabKey[]) => void;
  isDark: boolean;
  onToggleTheme: () => void;
  /** The screen shown, so the full views' buttons say whether theirs is open. */
  screen: Screen;
  onToggleFullScreen: (name: FullScreenName) => void;
  assistantOpen: boolean;
  /** The assistant's toggle, where the keyboard returns when the panel closes. */
  assistantToggleRef: RefObject<HTMLButtonElement | null>;
  onToggleAssistant: () => void;
  onOpenTutorial: () => void;
}

/** The title, the volume tabs and the buttons of the views, panels and theme. */
export function AppHeader(props: AppHeaderProps) {
  const { isDark, screen, onToggleFullScreen } = props;
  const header = useRef<HTMLElement>(null);
  useResized(header, fitTabs);
  return (
    <header class="app-header" ref={header}>
      <h1 class="app-title">Lectaria</h1>
      <VolumeNav
        activeTab={props.activeTab}
        onTabChange={props.onTabChange}
        tabOrder={props.tabOrder}
        onReorder={props.onReorder}
      />
      <div class="header-actions">
        <button
          type="button"
          class="header-btn"
          title={isDark ? 'Switch to light mode' : 'Switch to dark mode'}
          onClick={props.onToggleTheme}
        >
          {isDark ? <SunIcon size={18} /> : <MoonIcon size={18} />}
        </button>
        <HeaderToggle title="My Study" open={screen.name === 'study'} onClick={() => onToggleFullScreen('study')}>
          <BookmarkIcon size={18} />
        </HeaderToggle>
        <HeaderToggle
          title="AI Assistant"
          open={props.assistantOpen}
          onClick={props.onToggleAssistant}
          buttonRef={props.assistantToggleRef}
        >
          <BrainIcon size={18} />
        </HeaderToggle>
        <button type="button" class="header-btn" title="Tutorial" onClick={props.onOpenTutorial}>
          <OpenBookIcon size={18} />
        </button>
        <HeaderToggle title="Settings" open={screen.name === 'settings'} onClick={() => onToggleFullScreen('settings')}>
          <GearIcon size={18} />
        </HeaderToggle>
      </div>
    </header>
  );
}
