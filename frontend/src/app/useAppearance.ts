import { useEffect, useState } from 'preact/hooks';
import { applyStoredVerseSize } from '../settings';
import type { Theme } from '../shared/theme';
import { loadTheme, saveTheme } from './storage';

const DARK_QUERY = '(prefers-color-scheme: dark)';

/** Whether the desktop asks for dark colours, kept current while the page runs. */
function usePrefersDark(): boolean {
  const [dark, setDark] = useState(() => window.matchMedia(DARK_QUERY).matches);
  useEffect(() => {
    const query = window.matchMedia(DARK_QUERY);
    const onChange = () => setDark(query.matches);
    query.addEventListener('change', onChange);
    return () => query.removeEventListener('change', onChange);
  }, []);
  return dark;
}

/**
 * How the page looks: the verse size stored in the settings, applied at
 * start, and the theme: "light", "dark", or "system", which follows the
 * desktop. Every theme is stored, and the effective one is set as
 * `data-theme` on the document element, where the style sheet picks it up.
 */
export function useAppearance() {
  const [theme, setTheme] = useState<Theme>(loadTheme);
  const prefersDark = usePrefersDark();
  const effective = theme === 'system' ? (prefersDark ? 'dark' : 'light') : theme;
  const isDark = effective === 'dark';

  useEffect(() => void applyStoredVerseSize(), []);
  useEffect(() => saveTheme(theme), [theme]);
  useEffect(() => document.documentElement.setAttribute('data-theme', effective), [effective]);

  return {
    theme,
    isDark,
    changeTheme: setTheme,
    /** The header's theme button leaves "system" for an explicit light or dark. */
    toggleTheme: () => setTheme(isDark ? 'light' : 'dark'),
  };
}
