import type { RefObject } from 'preact';
import { useEffect, useRef, useState } from 'preact/hooks';
import type { VerseRecord } from '../api/types';
import { scrollMotion } from '../ui/motion';

const SCROLL_DELAY_MS = 80;
const FLASH_MS = 1800;

export const bringToMiddle = (element: Element) => element.scrollIntoView({ behavior: scrollMotion(), block: 'center' });

/** The paragraph of a verse id inside the reader, found without building a selector from data. */
export function lineOfVerseId(root: HTMLElement | null, verseId: number): HTMLElement | undefined {
  const lines = root?.querySelectorAll<HTMLElement>('[data-verse-id]') ?? [];
  return [...lines].find((line) => line.classList.contains('verse-line') && line.dataset.verseId === String(verseId));
}

/**
 * Serves a request to bring a verse number into view: once the chapter has
 * rendered, the verse scrolls to the middle and flashes; the request is then
 * reported served, found or not. Answers the verse number that flashes.
 */
export function useScrollToVerse(
  root: RefObject<HTMLElement | null>,
  verses: VerseRecord[],
  scrollToVerse: number | null | undefined,
  onScrolledToVerse: (() => void) | undefined,
): number | null {
  const [flashing, setFlashing] = useState<number | null>(null);
  const flashTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  // The report goes to the latest handler; a new handler alone is no new request.
  const reportServed = useRef(onScrolledToVerse);
  reportServed.current = onScrolledToVerse;

  useEffect(
    () => () => {
      if (flashTimer.current !== null) clearTimeout(flashTimer.current);
    },
    [],
  );

  useEffect(() => {
    if (scrollToVerse == null || verses.length === 0) return;
    const timer = setTimeout(() => {
      const lines = root.current?.querySelectorAll<HTMLElement>('.verse-line') ?? [];
      const line = [...lines].find((element) => element.dataset.verseNumber === String(scrollToVerse));
      if (line) {
        bringToMiddle(line);
        setFlashing(scrollToVerse);
        if (flashTimer.current !== null) clearTimeout(flashTimer.current);
        flashTimer.current = setTimeout(() => {
          flashTimer.current = null;
          setFlashing(null);
        }, FLASH_MS);
      }
      reportServed.current?.();
    }, SCROLL_DELAY_MS);
    return () => clearTimeout(timer);
  }, [root, scrollToVerse, verses]);

  return flashing;
}
