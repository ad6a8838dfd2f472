import type { VerseRecord } from '../api/types';

/** What copy and share hand on: the selected words or the whole verse, " — ", then the reference. */
export function shareText(
  verse: VerseRecord,
  selectedText: string | undefined,
  bookTitle: string,
  chapterNumber: number | null,
): string {
  const words = selectedText?.trim() || verse.text;
  const reference = verse.reference?.trim()
    ? verse.reference.trim()
    : `${bookTitle} ${verse.chapter_number ?? chapterNumber ?? ''}:${verse.verse_number ?? ''}`.trim();
  return `${words} — ${reference}`;
}
