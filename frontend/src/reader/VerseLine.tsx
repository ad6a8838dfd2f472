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
  /** Its toolbar is open: the verse the toolbar acts on is marked. */
  active: boolean;
  onClick: () => void;
  /** Enter on the focused line: what a click does, for keyboard users. */
  onEnter: () => void;
  onMouseUp: () => void;
  onNoteMarker: () => void;
}

/**
 * One verse's paragraph: number, text with its highlights, note marker. The
 * line takes the keyboard focus, so its toolbar opens without a mouse.
 */
export function VerseLine(props: Props) {
  const { verse, highlights, hasNoteMarker, onNoteMarker } = props;
  const classes = ['verse-line'];
  if (props.playing) classes.push('verse-reading-current');
  if (props.flashing) classes.push('verse-flash');
  if (props.active) classes.push('verse-active');
  return (
    <p
      class={classes.join(' ')}
      tabIndex={0}
      data-verse-id={verse.id}
      data-verse-number={verse.verse_number ?? undefined}
      data-verse-text={verse.text}
      onClick={props.onClick}
      onMouseUp={props.onMouseUp}
      onKeyDown={(event) => {
        if (event.key !== 'Enter' || event.target !== event.currentTarget) return;
        event.preventDefault();
        props.onEnter();
      }}
    >
      {verse.verse_number != null && <sup class="verse-number">{verse.verse_number}</sup>}
      {/* The text and the marker share one box, so the marker follows the
          last word even where the text is a block of its own (the drop cap). */}
      <span class="verse-content">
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
      </span>
    </p>
  );
}
