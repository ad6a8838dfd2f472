import type { VerseRecord } from '../api/types';
import { renderHighlightedText } from './renderHighlightedText';
import { VERSE_TEXT_CLASS } from './selection';
import type { ReaderHighlight } from './studyTypes';

interface Props {
  verse: VerseRecord;
  highlights: readonly ReaderHighlight[] | undefined;
  hasNoteMarker: boolean;
  playing: boolean;
  flashing: boolean;
  onClick: () => void;
  onMouseUp: () => void;
  onNoteMarker: () => void;
}

/** One verse's paragraph: number, text with its highlights, note marker. */
export function VerseLine({ verse, highlights, hasNoteMarker, playing, flashing, onClick, onMouseUp, onNoteMarker }: Props) {
  const classes = ['verse-line'];
  if (playing) classes.push('verse-reading-current');
  if (flashing) classes.push('verse-flash');
  return (
    <p
      class={classes.join(' ')}
      data-verse-id={verse.id}
      data-verse-number={verse.verse_number ?? undefined}
      data-verse-text={verse.text}
      onClick={onClick}
      onMouseUp={onMouseUp}
    >
      {verse.verse_number != null && <sup class="verse-number">{verse.verse_number}</sup>}
      <span class={VERSE_TEXT_CLASS}>
        {highlights && highlights.length > 0 ? renderHighlightedText(verse.text, highlights) : verse.text}
      </span>
      {hasNoteMarker && (
        <button
          type="button"
          class="note-marker"
          title="View note"
          onClick={(event) => {
            event.stopPropagation();
            onNoteMarker();
          }}
        >
          ✎
        </button>
      )}
    </p>
  );
}
