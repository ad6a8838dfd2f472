import { useState } from 'preact/hooks';
import { isSetupCompleted, isTutorialCompleted, markSetupCompleted, markTutorialCompleted } from './storage';

/**
 * The tutorial and the first-run set-up, each shown over the page until the
 * user has once been through it; the tutorial can be opened again at will.
 */
export function useIntroductions() {
  const [showTutorial, setShowTutorial] = useState(() => !isTutorialCompleted());
  const [showFirstRun, setShowFirstRun] = useState(() => !isSetupCompleted());
  return {
    showTutorial,
    showFirstRun,
    openTutorial: () => setShowTutorial(true),
    tutorialDone() {
      setShowTutorial(false);
      markTutorialCompleted();
    },
    setupDone() {
      setShowFirstRun(false);
      markSetupCompleted();
    },
  };
}
