import { CommandClient } from '../api/commands';
import { FONT_SIZE, storedNumber } from '../shared/storedNumbers';

/** Sets the verse text size for the whole page; the style sheet reads it as `--verse-size`. */
export function setVerseSize(pixels: number): void {
  document.documentElement.style.setProperty('--verse-size', `${pixels}px`);
}

/**
 * The page start: the stored font size replaces the style sheet's default.
 * Nothing usable stored, or no answer, leaves the default alone.
 */
export async function applyStoredVerseSize(): Promise<void> {
  let stored: string | null;
  try {
    stored = await CommandClient.getSetting(FONT_SIZE.key);
  } catch {
    return;
  }
  const size = storedNumber(FONT_SIZE, stored);
  if (size !== null) setVerseSize(size);
}
