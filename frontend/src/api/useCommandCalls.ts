import { useLayoutEffect, useState } from 'preact/hooks';

/**
 * Which answers of the program a component still wants. Calls are never
 * cancelled in the program; an answer nobody wants any more is dropped here,
 * so the code after `await calls.latest(...)` simply never runs for it.
 */
export interface CommandCalls {
  /**
   * Settles with the call's answer (or its rejection) unless a newer `latest`
   * call, `drop()` or the unmount of the component came first; a dropped
   * answer never settles.
   */
  latest<T>(call: Promise<T>): Promise<T>;
  /** Drops the answer of the `latest` call still in flight. */
  drop(): void;
  /** Runs `update` only while the component is mounted: for answers that all count, not only the latest. */
  whileMounted(update: () => void): void;
}

interface OwnedCalls extends CommandCalls {
  unmount(): void;
}

function createCommandCalls(): OwnedCalls {
  let generation = 0;
  let mounted = true;
  return {
    latest<T>(call: Promise<T>) {
      const mine = ++generation;
      const wanted = () => mounted && generation === mine;
      return new Promise<T>((resolve, reject) => {
        call.then(
          (answer) => {
            if (wanted()) resolve(answer);
          },
          (error: unknown) => {
            if (wanted()) reject(error);
          },
        );
      });
    },
    drop() {
      generation += 1;
    },
    whileMounted(update) {
      if (mounted) update();
    },
    unmount() {
      mounted = false;
    },
  };
}

/**
 * One lane of calls for the calling component: each `latest` call supersedes
 * the one before it. A component that loads two independent things (the
 * page's navigation and its tab's book list) takes one lane for each. The
 * returned object is the same on every render.
 */
export function useCommandCalls(): CommandCalls {
  const [calls] = useState(createCommandCalls);
  // A layout effect's clean-up runs within the unmount itself; a passive
  // effect's runs a frame later, when an answer may already have slipped in.
  useLayoutEffect(() => () => calls.unmount(), [calls]);
  return calls;
}
