import { useState } from 'preact/hooks';
import { CommandClient } from '../api/commands';
import { useCommandCalls } from '../api/useCommandCalls';
import type { VerseRecord } from '../api/types';
import { showToast } from '../ui/toast';
import { whenNothingUnsaved } from '../ui/unsavedChanges';
import { pickedHighlight, replacedHighlight, withHighlight, withoutHighlight } from './highlightRules';
import * as text from './messages';
import { clearDocumentSelection, readVerseSelection } from './selection';
import { shareText } from './shareText';
import type { ChapterStudyData } from './useChapterStudyData';
import type { RangedTarget } from './studyTypes';
import type { Box } from './toolbarPlacement';

interface Options extends ChapterStudyData {
  verses: VerseRecord[];
  bookTitle: string;
  chapterNumber: number | null;
}

const hasDocumentSelection = () => {
  const selection = window.getSelection();
  return !!selection && selection.rangeCount > 0 && !selection.isCollapsed;
};

/**
 * The reader's study tools: which verse's toolbar or note editor is open, the
 * selected range, and the highlight, note, copy and share actions on the
 * chapter's maps.
 */
export function useStudyTools({ verses, bookTitle, chapterNumber, highlights, setHighlights, setNotes }: Options) {
  const calls = useCommandCalls();
  const [activeVerse, setActiveVerse] = useState<number | null>(null);
  const [selection, setSelection] = useState<RangedTarget | null>(null);
  /** Where the selected words lie in their verse block; the toolbar opens by them. */
  const [selectionBox, setSelectionBox] = useState<Box | null>(null);
  const [editorVerse, setEditorVerse] = useState<number | null>(null);
  /** The toolbar was opened from the keyboard, so its first button takes the focus. */
  const [openedByKey, setOpenedByKey] = useState(false);

  const closeToolbar = () => {
    setActiveVerse(null);
    setSelection(null);
    setSelectionBox(null);
    clearDocumentSelection();
  };

  /**
   * Updates the maps only while the chapter is still shown; the program has
   * the change either way, and its toast still tells so.
   */
  const whileShown = calls.whileMounted;

  const addOrReplaceHighlight = async (verseId: number, color: string) => {
    const target = selection;
    const replaced = replacedHighlight(highlights[verseId] ?? [], target);
    closeToolbar();
    // The new highlight is saved before the old one goes, so a failure at
    // either step leaves at least the old highlight in place.
    let added;
    try {
      added = await CommandClient.addHighlight(verseId, color, target?.start, target?.end, target?.text);
    } catch {
      showToast(text.SAVE_FAILED, 'error');
      return;
    }
    if (replaced) {
      try {
        await CommandClient.removeHighlight(replaced.id);
      } catch {
        whileShown(() => setHighlights((map) => withHighlight(map, verseId, added)));
        showToast(text.SAVE_FAILED, 'error');
        return;
      }
    }
    whileShown(() => setHighlights((map) => withHighlight(map, verseId, added, replaced?.id)));
    showToast(text.HIGHLIGHT_SAVED, 'success');
  };

  const removeHighlight = async (verseId: number) => {
    const picked = pickedHighlight(highlights[verseId] ?? [], selection);
    closeToolbar();
    if (!picked) return;
    try {
      await CommandClient.removeHighlight(picked.id);
    } catch {
      showToast(text.SAVE_FAILED, 'error');
      return;
    }
    whileShown(() => setHighlights((map) => withoutHighlight(map, verseId, picked.id)));
    showToast(text.HIGHLIGHT_REMOVED, 'info');
  };

  // Opening another verse's note, or closing this one, drops what its editor holds.
  const toggleNote = (verseId: number) =>
    whenNothingUnsaved(() => {
      setEditorVerse((open) => (open === verseId ? null : verseId));
      setActiveVerse(null);
      setSelection(null);
      setSelectionBox(null);
    });

  /** Saves a note; the editor closes only on success, so a failed save loses no typed text. */
  const saveNote = async (verseId: number, noteText: string, noteId: number | null) => {
    try {
      if (noteId !== null) {
        await CommandClient.updateNote(noteId, noteText);
        const updatedAt = Math.floor(Date.now() / 1000);
        whileShown(() =>
          setNotes((map) => ({ ...map, [verseId]: { ...map[verseId], text: noteText, updated_at: updatedAt } })),
        );
      } else {
        const added = await CommandClient.addNote(verseId, noteText);
        whileShown(() => setNotes((map) => ({ ...map, [verseId]: added })));
      }
    } catch {
      showToast(text.SAVE_FAILED, 'error');
      return;
    }
    showToast(noteId !== null ? text.NOTE_UPDATED : text.NOTE_SAVED, 'success');
    whileShown(() => setEditorVerse(null));
  };

  const deleteNote = async (noteId: number) => {
    setEditorVerse(null);
    try {
      await CommandClient.deleteNote(noteId);
    } catch {
      showToast(text.SAVE_FAILED, 'error');
      return;
    }
    whileShown(() =>
      setNotes((map) => {
        const entry = Object.entries(map).find(([, note]) => note.id === noteId);
        if (!entry) return map;
        const next = { ...map };
        delete next[Number(entry[0])];
        return next;
      }),
    );
    showToast(text.NOTE_DELETED, 'info');
  };

  const textFor = (verseId: number) => {
    const verse = verses.find((v) => v.id === verseId);
    return verse ? shareText(verse, selection?.text, bookTitle, chapterNumber) : null;
  };

  const copyVerse = async (verseId: number) => {
    const copied = textFor(verseId);
    if (copied === null) return;
    const fromSelection = selection !== null;
    closeToolbar();
    try {
      await navigator.clipboard.writeText(copied);
      showToast(fromSelection ? text.SELECTION_COPIED : text.VERSE_COPIED, 'success');
    } catch {
      showToast(text.COPY_FAILED, 'error');
    }
  };

  const shareVerse = async (verseId: number) => {
    const shared = textFor(verseId);
    if (shared === null) return;
    closeToolbar();
    try {
      if (typeof navigator.share === 'function') {
        await navigator.share({ text: shared });
      } else {
        await navigator.clipboard.writeText(shared);
        showToast(text.READY_TO_SHARE, 'success');
      }
    } catch {
      // A cancelled share sheet is no failure worth telling.
    }
  };

  return {
    activeVerse,
    selection,
    selectionBox,
    editorVerse,
    openedByKey,
    /** The mouse button released over a verse: a selection inside its text opens the toolbar there. */
    selectInVerse() {
      const picked = readVerseSelection(window.getSelection());
      if (!picked) return;
      setActiveVerse(picked.verseId);
      setSelection(picked.target);
      setSelectionBox(picked.box);
      setOpenedByKey(false);
    },
    /** A click on a verse (or Enter on it) toggles its toolbar, unless it ended a selection. */
    clickVerse(verseId: number, byKey = false) {
      if (!byKey && hasDocumentSelection()) return;
      setSelection(null);
      setSelectionBox(null);
      setOpenedByKey(byKey);
      setActiveVerse((active) => (active === verseId ? null : verseId));
    },
    /** The colour the toolbar marks: that of the highlight its marked colour would remove. */
    currentColor: (verseId: number) => pickedHighlight(highlights[verseId] ?? [], selection)?.color ?? null,
    highlight: (verseId: number, color: string) => void addOrReplaceHighlight(verseId, color),
    removeHighlight: (verseId: number) => void removeHighlight(verseId),
    toggleNote,
    saveNote,
    deleteNote: (noteId: number) => void deleteNote(noteId),
    closeEditor: () => setEditorVerse(null),
    copyVerse: (verseId: number) => void copyVerse(verseId),
    shareVerse: (verseId: number) => void shareVerse(verseId),
    closeToolbar,
  };
}

export type StudyTools = ReturnType<typeof useStudyTools>;
