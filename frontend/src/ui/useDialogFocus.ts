import type { RefObject } from 'preact';
import { useEffect } from 'preact/hooks';

const focusable = 'button:not(:disabled), input:not(:disabled), select:not(:disabled), textarea:not(:disabled), a[href], [tabindex]:not([tabindex="-1"])';

/**
 * Keeps the keyboard inside a modal card: the card takes the focus when it
 * opens, and Tab and Shift+Tab cycle through its controls, also after the
 * focused control went away or was disabled (the page behind stays out of
 * reach while the card covers it). When the card goes, the focus returns to
 * where it was before, or, when that is gone too, to the page's first control.
 */
export function useDialogFocus(card: RefObject<HTMLElement | null>) {
  useEffect(() => {
    const root = card.current;
    const before = document.activeElement;
    root?.focus();
    const onKeyDown = (event: KeyboardEvent) => {
      const root = card.current;
      if (event.key !== 'Tab' || !root) return;
      const controls = [...root.querySelectorAll<HTMLElement>(focusable)];
      if (controls.length === 0) return;
      const at = controls.indexOf(document.activeElement as HTMLElement);
      const step = event.shiftKey ? -1 : 1;
      const next = at < 0 ? (event.shiftKey ? controls.length - 1 : 0) : (at + step + controls.length) % controls.length;
      event.preventDefault();
      controls[next].focus();
    };
    document.addEventListener('keydown', onKeyDown, true);
    return () => {
      document.removeEventListener('keydown', onKeyDown, true);
      const focused = document.activeElement;
      if (focused && focused !== document.body && !root?.contains(focused)) return;
      const outside = (element: Element) => !root?.contains(element);
      const back =
        before instanceof HTMLElement && before !== document.body && before.isConnected && outside(before)
          ? before
          : [...document.querySelectorAll<HTMLElement>(focusable)].find(outside);
      back?.focus();
    };
  }, [card]);
}
