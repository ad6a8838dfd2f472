import type { RefObject } from 'preact';
import { useLayoutEffect, useRef } from 'preact/hooks';

/**
 * Calls `measure` with the element before the first paint and again whenever
 * its box changes: a narrower window, the view's zoom or larger text. The
 * later calls come a frame after the change, so a layout that `measure`
 * changes in turn is seen as a change of its own rather than as a loop.
 */
export function useResized(element: RefObject<HTMLElement | null>, measure: (element: HTMLElement) => void) {
  const latest = useRef(measure);
  latest.current = measure;
  useLayoutEffect(() => {
    const observed = element.current;
    if (!observed) return;
    latest.current(observed);
    let frame = 0;
    const observer = new ResizeObserver(() => {
      cancelAnimationFrame(frame);
      frame = requestAnimationFrame(() => latest.current(observed));
    });
    observer.observe(observed);
    return () => {
      cancelAnimationFrame(frame);
      observer.disconnect();
    };
  }, [element]);
}
