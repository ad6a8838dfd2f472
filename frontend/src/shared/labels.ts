interface VerseLike {
  reference?: string | null;
  book_title?: string | null;
  chapter_number?: number | null;
  verse_number?: number | null;
}

/** The reference a verse is shown under: its own, or one built from book, chapter and verse number. */
export function verseLabel(verse: VerseLike): string {
  if (verse.reference && verse.reference.trim() !== '') return verse.reference;
  return `${verse.book_title || 'Unknown'} ${verse.chapter_number ?? ''}:${verse.verse_number ?? ''}`;
}

/**
 * The length, in UTF-16 units, of the longest start of the text that ends on a
 * whole character and holds at most `max` units: a cut never splits a
 * surrogate pair, a flag or a letter from its combining marks. Characters are
 * graphemes where the platform's segmenter serves, else code points.
 */
function wholeCharactersWithin(text: string, max: number): number {
  let end = 0;
  if (typeof Intl.Segmenter === 'function') {
    for (const { index } of new Intl.Segmenter(undefined, { granularity: 'grapheme' }).segment(text)) {
      if (index > max) break;
      end = index;
    }
    return end;
  }
  for (const character of text) {
    if (end + character.length > max) break;
    end += character.length;
  }
  return end;
}

/** A text longer than `max` UTF-16 units ends at its last whole character within them, then "...". */
export function cut(text: string, max: number): string {
  return text.length <= max ? text : `${text.slice(0, wholeCharactersWithin(text, max))}...`;
}

/** As `cut`, with the white space before "..." removed. */
export function shorten(text: string, max: number): string {
  return text.length <= max ? text : `${text.slice(0, wholeCharactersWithin(text, max)).trimEnd()}...`;
}
