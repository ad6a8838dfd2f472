import { useEffect, useRef } from 'preact/hooks';

/** The holder of typed text not yet saved: whether it changed, and how it asks before dropping it. */
interface Holder {
  changed: () => boolean;
  ask: (proceed: () => void) => void;
}

let holder: Holder | null = null;

declare global {
  interface Window {
    /** Asked by the program when its window is closed: true while typed text would be lost. */
    __LECTARIA_HOLDS_UNSAVED__?: () => boolean;
  }
}

window.__LECTARIA_HOLDS_UNSAVED__ = () => holder?.changed() ?? false;

/**
 * Runs `proceed` (a step that would drop what is being typed: closing an
 * editor, another chapter or view) at once, or once the user has agreed to
 * discard the changes.
 */
export function whenNothingUnsaved(proceed: () => void): void {
  if (holder?.changed()) holder.ask(proceed);
  else proceed();
}

/**
 * Makes the mounted component the one the page asks before it drops typed
 * text: while `changed`, each step away goes to `ask` instead (the window's
 * close asks in the program's own words).
 */
export function useUnsavedChanges(changed: boolean, ask: (proceed: () => void) => void): void {
  const latest = useRef({ changed, ask });
  latest.current = { changed, ask };
  useEffect(() => {
    const mounted: Holder = {
      changed: () => latest.current.changed,
      ask: (proceed) => latest.current.ask(proceed),
    };
    holder = mounted;
    return () => {
      if (holder === mounted) holder = null;
    };
  }, []);
}
