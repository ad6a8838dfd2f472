import { useEffect, useRef } from 'preact/hooks';

/**
 * Asks the holder of typed text not yet saved whether the page may leave it:
 * answers false when nothing changed (the page goes on), true when it has
 * taken over and runs `proceed` only if the user discards.
 */
type LeaveRequest = (proceed: () => void) => boolean;

let holder: LeaveRequest | null = null;

/**
 * Runs `proceed` (a step that would drop what is being typed: closing an
 * editor, another chapter or view) at once, or once the user has agreed to
 * discard the changes.
 */
export function whenNothingUnsaved(proceed: () => void): void {
  if (!holder?.(proceed)) proceed();
}

/** Makes the mounted component the one the page asks before it drops typed text. */
export function useUnsavedChanges(request: LeaveRequest): void {
  const latest = useRef(request);
  latest.current = request;
  useEffect(() => {
    const ask: LeaveRequest = (proceed) => latest.current(proceed);
    holder = ask;
    return () => {
      if (holder === ask) holder = null;
    };
  }, []);
}
