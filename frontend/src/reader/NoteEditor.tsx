import { useEffect, useRef, useState } from 'preact/hooks';
import { useFocusBackToVerse } from './useFocusBackToVerse';

interface Props {
  verseId: number;
  initialText: string;
  noteId: number | null;
  /** Resolves once the save is over; the editor stays open until the reader closes it. */
  onSave: (verseId: number, text: string, noteId: number | null) => Promise<void>;
  onDelete: (noteId: number) => void;
  onCancel: () => void;
}

/** The note of one verse, written under it. */
export function NoteEditor({ verseId, initialText, noteId, onSave, onDelete, onCancel }: Props) {
  const [text, setText] = useState(initialText);
  const [saving, setSaving] = useState(false);
  const area = useRef<HTMLTextAreaElement>(null);
  const editor = useRef<HTMLDivElement>(null);
  useFocusBackToVerse(editor);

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
      <div class="note-editor-actions">
        <button type="button" class="note-editor-btn note-editor-save" disabled={trimmed === '' || saving} onClick={save}>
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
    </div>
  );
}
