import { repairTabOrder, type TabKey } from '../browse';
import type { Theme } from '../shared/theme';

// The four values the page keeps in the web view's local storage (all texts).
const TAB_ORDER = 'tabOrder';
const THEME = 'theme';
const TUTORIAL_COMPLETED = 'tutorial_completed';
const SETUP_COMPLETED = 'setup_completed';

export function loadTabOrder(): TabKey[] {
  const stored = localStorage.getItem(TAB_ORDER);
  if (stored === null) return repairTabOrder(null);
  try {
    return repairTabOrder(JSON.parse(stored));
  } catch {
    return repairTabOrder(null);
  }
}

export function saveTabOrder(order: readonly TabKey[]): void {
  localStorage.setItem(TAB_ORDER, JSON.stringify(order));
}

/** The stored theme, "light" when none is stored; an unknown value counts as "light" too. */
export function loadTheme(): Theme {
  const stored = localStorage.getItem(THEME);
  return stored === 'dark' || stored === 'system' ? stored : 'light';
}

export function saveTheme(theme: Theme): void {
  localStorage.setItem(THEME, theme);
}

export const isTutorialCompleted = () => localStorage.getItem(TUTORIAL_COMPLETED) === 'true';
export const markTutorialCompleted = () => localStorage.setItem(TUTORIAL_COMPLETED, 'true');
export const isSetupCompleted = () => localStorage.getItem(SETUP_COMPLETED) === 'true';
export const markSetupCompleted = () => localStorage.setItem(SETUP_COMPLETED, 'true');
