import { useEffect, useState } from 'preact/hooks';
import { CommandClient } from '../api/commands';
import { useCommandCalls } from '../api/useCommandCalls';
import type { HighlightWithVerseRecord, NoteWithVerseRecord } from '../api/types';
import { ViewHeader } from '../ui/ViewHeader';
import { HighlighterIcon, QuillIcon } from '../icons/icons';
import { colorHex } from '../reader';
import { shorten, verseLabel } from '../shared/labels';

interface Props {
  onClose: () => void;
  onNavigate: (bookTitle: string, chapter: number) => void;
}

type StudyTab = 'highlights' | 'notes';

/** The program gives at most 200 of each; asking for more takes all it gives. */
const LIST_LIMIT = 500;
const PROGRAM_CAP = 200;

/** A full list may be cut short by the program, so it is named for what it is: the most recent entries. */
function CappedNote({ count, what }: { count: number; what: string }) {
  if (count < PROGRAM_CAP) return null;
  return <p class="study-list-note">Showing your {count} most recent {what}.</p>;
}

function EmptyState({ tab }: { tab: StudyTab }) {
  return tab === 'highlights' ? (
    <div class="study-empty">
      <HighlighterIcon size={32} />
      <p class="study-empty-title">No highlights yet</p>
      <p class="study-empty-desc">Click any verse while reading to add a highlight.</p>
    </div>
  ) : (
    <div class="study-empty">
      <QuillIcon size={32} />
      <p class="study-empty-title">No notes yet</p>
      <p class="study-empty-desc">Click the note icon on any verse to add a personal note.</p>
    </div>
  );
}

/** The user's highlights and notes across all books, newest first; an entry opens its chapter. */
export function StudyView({ onClose, onNavigate }: Props) {
  const [tab, setTab] = useState<StudyTab>('highlights');
  const [highlights, setHighlights] = useState<HighlightWithVerseRecord[]>([]);
  const [notes, setNotes] = useState<NoteWithVerseRecord[]>([]);
  // Loading from the first paint: the empty states are only for lists that arrived empty.
  const [loading, setLoading] = useState(true);
  const calls = useCommandCalls();

  useEffect(() => {
    calls
      .latest(Promise.all([CommandClient.getAllHighlights(LIST_LIMIT, 0), CommandClient.getAllNotes(LIST_LIMIT, 0)]))
      .then(
        ([highlightRows, noteRows]) => {
          setHighlights(highlightRows);
          setNotes(noteRows);
        },
        (error) => console.error('Failed to load study data:', error),
      )
      .finally(() => setLoading(false));
  }, [calls]);

  const open = (entry: { book_title: string; chapter_number: number }) =>
    onNavigate(entry.book_title, entry.chapter_number);

  const content = () => {
    if (loading) return <p class="study-empty">Loading...</p>;
    if (tab === 'highlights') {
      if (highlights.length === 0) return <EmptyState tab={tab} />;
      return (
        <div class="study-list">
          <CappedNote count={highlights.length} what="highlights" />
          {highlights.map((entry) => (
            <button
              key={entry.id}
              type="button"
              class="study-item ornamental-card"
              data-highlight-id={entry.id}
              style={{ borderLeft: `4px solid ${colorHex(entry.color)}` }}
              onClick={() => open(entry)}
            >
              <span class="study-item-reference">{verseLabel(entry)}</span>
              <span class="study-item-text">{shorten(entry.text, 150)}</span>
            </button>
          ))}
        </div>
      );
    }
    if (notes.length === 0) return <EmptyState tab={tab} />;
    return (
      <div class="study-list">
        <CappedNote count={notes.length} what="notes" />
        {notes.map((entry) => (
          <button
            key={entry.id}
            type="button"
            class="study-item ornamental-card"
            data-note-id={entry.id}
            onClick={() => open(entry)}
          >
            <span class="study-item-reference">{verseLabel(entry)}</span>
            <span class="study-item-verse">{shorten(entry.verse_text, 100)}</span>
            <span class="study-item-note">{shorten(entry.text, 200)}</span>
          </button>
        ))}
      </div>
    );
  };

  return (
    <div class="study-view">
      <ViewHeader className="study-view-header" title="My Study" onClose={onClose} />
      <div class="study-tabs">
        <button
          type="button"
          class={tab === 'highlights' ? 'study-tab active' : 'study-tab'}
          onClick={() => setTab('highlights')}
        >
          <HighlighterIcon size={16} /> Highlights
        </button>
        <button type="button" class={tab === 'notes' ? 'study-tab active' : 'study-tab'} onClick={() => setTab('notes')}>
          <QuillIcon size={16} /> Notes
        </button>
      </div>
      <div class="study-content">{content()}</div>
    </div>
  );
}
