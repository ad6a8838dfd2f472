import { useEffect, useRef, useState } from 'preact/hooks';
import { useUnsavedChanges } from '../ui/unsavedChanges';
import { useFocusBackToVerse } from './useFocusBackToVerse';

const DISCARD_QUESTION = 'Discard changes?';

interface Props {
  verseId: number;
  initialText: string;
  noteId: number | null;
  /** Resolves once the save is over; the editor stays open until the reader closes it. */
  onSave: (verseId: number, text: string, noteId: number | null) => Promise<void>;
  onDelete: (noteId: number) => void;
  onCancel: () => void;
}

/**
 * The note of one verse, written under it. Whatever would drop a changed
 * text (Escape, another note, another chapter or view, the window's close)
 * asks first; the step goes on only when the user discards.
 */
export function NoteEditor({ verseId, initialText, noteId, onSave, onDelete, onCancel }: Props) {
  const [text, setText] = useState(initialText);
  const [saving, setSaving] = useState(false);
  /** The step waiting for the user's answer to "Discard changes?". */
  const [leaving, setLeaving] = useState<(() => void) | null>(null);
  const area = useRef<HTMLTextAreaElement>(null);
  const editor = useRef<HTMLDivElement>(null);
  const keep = useRef<HTMLButtonElement>(null);
  useFocusBackToVerse(editor);
  useUnsavedChanges(text !== initialText, (proceed) => setLeaving(() => proceed));

  useEffect(() => {
    if (!leaving) return;
    // The question may come from far off (a tab, the header): it is shown and answered here.
    keep.current?.focus({ preventScroll: true });
    keep.current?.scrollIntoView?.({ block: 'nearest' });
  }, [leaving]);

  const keepEditing = () => {
    setLeaving(null);
    area.current?.focus();
  };
  const discard = () => {
    const proceed = leaving;
    setLeaving(null);
    proceed?.();
  };

  useEffect(() => {
    area.current?.focus();
    // Focus brings only the field into view: an editor opened low in the
    // reader would keep Save and Cancel below the fold.
    editor.current?.scrollIntoView?.({ block: 'nearest' });
  }, []);

  const trimmed = text.trim();
  const save = async () => {
    if (trimmed === '' || saving) return;
    setSaving(true);
    try {
      await onSave(verseId, trimmed, noteId);
    } finally {
      setSaving(false);
    }
  };

  return (
    <div class="note-editor" data-verse-id={verseId} ref={editor}>
      <textarea
        ref={area}
        class="note-editor-textarea"
        placeholder="Write a note..."
        value={text}
        onInput={(event) => setText(event.currentTarget.value)}
      />
      {leaving ? (
        <div
          class="note-editor-confirm"
          role="alertdialog"
          aria-labelledby={`note-discard-${verseId}`}
          onKeyDown={(event) => {
            if (event.key !== 'Escape') return;
            // Escape answers the question the safe way; the reader's own Escape must not see it.
            event.stopPropagation();
            keepEditing();
          }}
        >
          <p class="note-editor-confirm-text" id={`note-discard-${verseId}`}>
            {DISCARD_QUESTION}
          </p>
          <button ref={keep} type="button" class="note-editor-btn" onClick={keepEditing}>
            Keep Editing
          </button>
          <button type="button" class="note-editor-btn note-editor-discard" onClick={discard}>
            Discard
          </button>
        </div>
      ) : (
        <div class="note-editor-actions">
          {/* Not disabled while saving: a disabled button drops the focus to the page, and the
              verse could not take it back when the editor closes. */}
          <button
            type="button"
            class="note-editor-btn note-editor-save"
            disabled={trimmed === ''}
            aria-disabled={saving}
            onClick={save}
          >
            Save
          </button>
          <button type="button" class="note-editor-btn note-editor-cancel" onClick={onCancel}>
            Cancel
          </button>
          {noteId !== null && (
            <button type="button" class="note-editor-btn note-editor-delete" onClick={() => onDelete(noteId)}>
              Delete
            </button>
          )}
        </div>
      )}
    </div>
  );
}
