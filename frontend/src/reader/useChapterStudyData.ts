import { useEffect, useState, type StateUpdater, type Dispatch } from 'preact/hooks';
import { CommandClient } from '../api/commands';
import { useCommandCalls } from '../api/useCommandCalls';
import { groupByVerse } from './highlightRules';
import type { HighlightsByVerse, NotesByVerse } from './studyTypes';

export interface ChapterStudyData {
  highlights: HighlightsByVerse;
  setHighlights: Dispatch<StateUpdater<HighlightsByVerse>>;
  notes: NotesByVerse;
  setNotes: Dispatch<StateUpdater<NotesByVerse>>;
}

/**
 * The chapter's highlights and notes, loaded once when the reader opens a
 * chapter. Either request failing leaves both empty: the chapter still reads.
 */
export function useChapterStudyData(bookTitle: string, chapterNumber: number | null): ChapterStudyData {
  const [highlights, setHighlights] = useState<HighlightsByVerse>({});
  const [notes, setNotes] = useState<NotesByVerse>({});
  const calls = useCommandCalls();

  useEffect(() => {
    if (!bookTitle || chapterNumber === null) return;
    const chapterData = Promise.all([
      CommandClient.getHighlightsForChapter(bookTitle, chapterNumber),
      CommandClient.getNotesForChapter(bookTitle, chapterNumber),
    ]);
    calls.latest(chapterData).then(
      ([highlightRows, noteRows]) => {
        setHighlights(groupByVerse(highlightRows));
        // With several notes on one verse, the later one in the answer wins.
        setNotes(Object.fromEntries(noteRows.map((note) => [note.verse_id, note])));
      },
      () => undefined,
    );
  }, [calls, bookTitle, chapterNumber]);

  return { highlights, setHighlights, notes, setNotes };
}
