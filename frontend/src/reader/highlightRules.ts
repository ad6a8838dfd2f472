import type { HighlightsByVerse, RangedTarget, ReaderHighlight } from './studyTypes';

const overRange = (highlight: ReaderHighlight, target: RangedTarget) =>
  highlight.start_offset === target.start && highlight.end_offset === target.end;

/** The highlight a new colour replaces: the whole-verse one, or the one over exactly the selected range. */
export function replacedHighlight(list: readonly ReaderHighlight[], target: RangedTarget | null) {
  return target ? list.find((h) => overRange(h, target)) : list.find((h) => h.start_offset == null);
}

/**
 * The highlight the toolbar marks, and the one its marked colour removes: the
 * one over exactly the selected range, or without a selection the verse's
 * last. A selection over text that carries no highlight of its own marks
 * nothing, so no click can remove a highlight the user did not pick.
 */
export function pickedHighlight(list: readonly ReaderHighlight[], target: RangedTarget | null) {
  return target ? list.find((h) => overRange(h, target)) : list[list.length - 1];
}

/** The verse's list with `added` appended and, when given, the replaced highlight dropped. */
export function withHighlight(
  map: HighlightsByVerse,
  verseId: number,
  added: ReaderHighlight,
  replacedId?: number,
): HighlightsByVerse {
  const kept = (map[verseId] ?? []).filter((h) => h.id !== replacedId);
  return { ...map, [verseId]: [...kept, added] };
}

/** The verse's list without the highlight `id`; the verse's entry goes when nothing is left. */
export function withoutHighlight(map: HighlightsByVerse, verseId: number, id: number): HighlightsByVerse {
  const kept = (map[verseId] ?? []).filter((h) => h.id !== id);
  const next = { ...map };
  if (kept.length > 0) next[verseId] = kept;
  else delete next[verseId];
  return next;
}

/** Highlights grouped by verse, each verse keeping the order of the answer. */
export function groupByVerse(rows: readonly ReaderHighlight[]): HighlightsByVerse {
  const map: HighlightsByVerse = {};
  for (const row of rows) (map[row.verse_id] ??= []).push(row);
  return map;
}
