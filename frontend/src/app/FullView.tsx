import type { VNode } from 'preact';
import { MyJourney } from '../journey';
import { SettingsPanel } from '../settings';
import { StudyView } from '../study';
import type { Theme } from '../shared/theme';
import type { FullScreenName } from './navigation';

export interface FullViewProps {
  name: FullScreenName;
  onClose: () => void;
  onNavigate: (title: string, chapter: number, verse?: number | null) => void;
  theme: Theme;
  onThemeChange: (theme: Theme) => void;
  onShowTutorial: () => void;
}

/** A view that takes the whole body, shown in spite of a failed or running load. */
export function FullView({ name, onClose, onNavigate, theme, onThemeChange, onShowTutorial }: FullViewProps): VNode {
  switch (name) {
    case 'study':
      // Opens a chapter at its top: no verse to scroll to.
      return <StudyView onClose={onClose} onNavigate={(title, chapter) => onNavigate(title, chapter)} />;
    case 'journey':
      return <MyJourney onClose={onClose} onNavigate={onNavigate} />;
    case 'settings':
      return (
        <SettingsPanel onClose={onClose} theme={theme} onThemeChange={onThemeChange} onShowTutorial={onShowTutorial} />
      );
  }
}
