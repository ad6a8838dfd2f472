import type { AddedHighlight, NoteRecord } from '../api/types';

/** A highlight as the reader keeps it: a chapter row, or the answer of `add_highlight` (no `created_at`). */
export type ReaderHighlight = AddedHighlight & { created_at?: number };

/** A note as the reader keeps it: a chapter row, or the answer of `add_note` (no times). */
export type ReaderNote = Pick<NoteRecord, 'id' | 'verse_id' | 'text'> & Partial<Pick<NoteRecord, 'created_at' | 'updated_at'>>;

export type HighlightsByVerse = Record<number, ReaderHighlight[]>;
export type NotesByVerse = Record<number, ReaderNote>;

/** A character range of one verse picked by a text selection; offsets in UTF-16 units, end exclusive. */
export interface RangedTarget {
  start: number;
  end: number;
  text: string;
}
