import type { RefObject } from 'preact';
import { useLayoutEffect } from 'preact/hooks';

/**
 * When the element goes away with the focus inside it (a toolbar or editor
 * closing after a key press), the focus returns to `target` instead of being
 * lost to the page, so keyboard users carry on from the verse they were at.
 */
export function useFocusReturn(element: RefObject<HTMLElement | null>, target: () => HTMLElement | null) {
  useLayoutEffect(() => {
    const current = element.current;
    return () => {
      if (current?.contains(document.activeElement)) target()?.focus({ preventScroll: true });
    };
  }, []);
}
