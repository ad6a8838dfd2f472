import type { RefObject } from 'preact';
import { useEffect } from 'preact/hooks';

const focusable = 'button:not(:disabled), input:not(:disabled), select:not(:disabled), textarea:not(:disabled), a[href], [tabindex]:not([tabindex="-1"])';

/**
 * Keeps the keyboard inside a modal card: the card takes the focus when it
 * opens, and Tab and Shift+Tab cycle through its controls, also after the
 * focused control went away or was disabled (the page behind stays out of
 * reach while the card covers it).
 */
export function useDialogFocus(card: RefObject<HTMLElement | null>) {
  useEffect(() => {
    card.current?.focus();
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
    return () => document.removeEventListener('keydown', onKeyDown, true);
  }, [card]);
}
