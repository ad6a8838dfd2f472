import { afterEach, describe, expect, it, vi } from 'vitest';
import { bringToMiddle } from '../src/reader/useScrollToVerse';

describe('scrolling a verse into view', () => {
  afterEach(() => vi.restoreAllMocks());

  it.each([
    [false, 'smooth'],
    [true, 'auto'],
  ])('with less motion asked for: %s, scrolls %s', (reduce, behavior) => {
    vi.spyOn(window, 'matchMedia').mockImplementation(
      (query) => ({ matches: reduce && query === '(prefers-reduced-motion: reduce)', media: query }) as MediaQueryList,
    );
    const line = document.createElement('p');
    const scrolled = vi.spyOn(line, 'scrollIntoView').mockImplementation(() => undefined);
    bringToMiddle(line);
    expect(scrolled).toHaveBeenCalledWith({ behavior, block: 'center' });
  });
});
