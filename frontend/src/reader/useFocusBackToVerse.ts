import type { RefObject } from 'preact';
import { useLayoutEffect } from 'preact/hooks';

/** The verse line of the verse block an element sits in. */
export const verseLineOf = (element: Element): HTMLElement | null =>
  element.closest('.verse-block')?.querySelector<HTMLElement>('.verse-line') ?? null;

/**
 * When the element (a verse's toolbar or note editor) goes away with the
 * focus inside it, the focus returns to its verse line instead of being lost
 * to the page, so keyboard users carry on from the verse they were at.
 */
export function useFocusBackToVerse(element: RefObject<HTMLElement | null>) {
  useLayoutEffect(() => {
    const current = element.current;
    return () => {
      if (current?.contains(document.activeElement)) verseLineOf(current)?.focus({ preventScroll: true });
    };
  }, [element]);
}
