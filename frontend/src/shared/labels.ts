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

/** The first `max` UTF-16 units of a longer text, trailing white space removed, then "...". */
export function shorten(text: string, max: number): string {
  return text.length <= max ? text : `${text.slice(0, max).trimEnd()}...`;
}

/** The first `max` UTF-16 units of a longer text followed by "...". */
export function cut(text: string, max: number): string {
  return text.length <= max ? text : `${text.slice(0, max)}...`;
}
