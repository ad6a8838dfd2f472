import { cleanup, render } from '@testing-library/preact';
import { afterEach, describe, expect, it } from 'vitest';
import { renderHighlightedText } from '../src/reader/renderHighlightedText';
import type { ReaderHighlight } from '../src/reader/studyTypes';

afterEach(cleanup);

let nextId = 1;
const mark = (color: string, start: number | null = null, end: number | null = null): ReaderHighlight => ({
  id: nextId++,
  verse_id: 1,
  color,
  start_offset: start,
  end_offset: end,
  highlighted_text: null,
});

/** Writes the rendered text with each coloured span as [colour:...]. */
function describeRendered(node: Node): string {
  return [...node.childNodes]
    .map((child) => {
      if (child.nodeType === Node.TEXT_NODE) return child.textContent;
      const color = [...(child as Element).classList].find((c) => c.startsWith('verse-highlighted-'));
      const inner = describeRendered(child);
      return color ? `[${color.slice('verse-highlighted-'.length)}:${inner}]` : inner;
    })
    .join('');
}

describe('renderHighlightedText', () => {
  it.each<[string, string, ReaderHighlight[], string]>([
    ['no highlight', 'abcdef', [], 'abcdef'],
    ['a whole-verse highlight', 'abcdef', [mark('rose')], '[rose:abcdef]'],
    ['overlapping ranges (the earlier start keeps the overlap)', '0123456789abcdefghij', [mark('sky', 5, 15), mark('gold', 0, 10)], '[gold:0123456789][sky:abcde]fghij'],
    ['a range inside a whole-verse highlight', 'abcdef', [mark('sage', 2, 4), mark('rose')], '[rose:ab[sage:cd]ef]'],
    ['equal starts in list order', 'abcdef', [mark('gold', 0, 3), mark('sky', 0, 5)], '[gold:abc][sky:de]f'],
    ['a range running past the end', 'abcdef', [mark('gold', 3, 99)], 'abc[gold:def]'],
    ['a negative start', 'abcdef', [mark('gold', -4, 2)], '[gold:ab]cdef'],
    ['a range wholly beyond the text', 'abcdef', [mark('gold', 10, 20)], 'abcdef'],
    ['a reversed range', 'abcdef', [mark('gold', 4, 2), mark('sky', 5, 6)], 'abcde[sky:f]'],
    ['a start without an end', 'abcdef', [mark('gold', 2, null)], 'abcdef'],
    ['offsets in UTF-16 units around surrogate pairs', '😀 love 😀 joy', [mark('gold', 3, 7), mark('sky', 11, 14)], '😀 [gold:love] 😀 [sky:joy]'],
  ])('draws %s, each character once', (_label, text, highlights, expected) => {
    const { container } = render(<p>{renderHighlightedText(text, highlights)}</p>);
    const paragraph = container.querySelector('p')!;
    expect(describeRendered(paragraph)).toBe(expected);
    expect(paragraph.textContent).toBe(text);
  });

  it('marks inline ranges as such', () => {
    const { container } = render(<p>{renderHighlightedText('abcdef', [mark('lavender', 1, 3)])}</p>);
    expect(container.querySelector('.verse-highlighted-lavender')!.className).toBe(
      'verse-highlight-inline verse-highlighted-lavender',
    );
  });
});
