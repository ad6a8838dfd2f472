import { useEffect, useRef } from 'preact/hooks';

/** A flag that turns false when the component goes, so late answers can be dropped. */
export function useAlive() {
  const alive = useRef(true);
  useEffect(
    () => () => {
      alive.current = false;
    },
    [],
  );
  return alive;
}
