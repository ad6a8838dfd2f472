import { CloseIcon, CopyIcon, QuillIcon, ShareIcon } from '../icons/icons';
import { highlightColors } from './highlightColors';

interface Props {
  verseId: number;
  currentHighlightColor: string | null;
  hasNote: boolean;
  onHighlight: (verseId: number, color: string) => void;
  onRemoveHighlight: (verseId: number) => void;
  onToggleNote: (verseId: number) => void;
  onCopy: (verseId: number) => void;
  onShare: (verseId: number) => void;
  onClose: () => void;
}

/** The study toolbar of one verse: five colours (the marked one removes), note, copy, share, close. */
export function VerseToolbar(props: Props) {
  const { verseId, currentHighlightColor, hasNote } = props;
  return (
    <div class="verse-toolbar" data-verse-id={verseId}>
      {highlightColors.map(({ name, hex }) => {
        const current = name === currentHighlightColor;
        return (
          <button
            key={name}
            type="button"
            class={`color-btn ${name}${current ? ' current' : ''}`}
            title={`Highlight ${name}`}
            data-color={name}
            style={{ background: hex, boxShadow: current ? `0 0 0 2px var(--bg-content), 0 0 0 4px ${hex}` : undefined }}
            onClick={() => (current ? props.onRemoveHighlight(verseId) : props.onHighlight(verseId, name))}
          >
            {current && '✓'}
          </button>
        );
      })}
      <button
        type="button"
        class="action-btn"
        title={hasNote ? 'Edit note' : 'Add note'}
        onClick={() => props.onToggleNote(verseId)}
      >
        <QuillIcon size={18} />
      </button>
      <button type="button" class="action-btn" title="Copy verse" onClick={() => props.onCopy(verseId)}>
        <CopyIcon size={17} />
      </button>
      <button type="button" class="action-btn" title="Share verse" onClick={() => props.onShare(verseId)}>
        <ShareIcon size={17} />
      </button>
      <button type="button" class="action-btn" title="Close" onClick={props.onClose}>
        <CloseIcon size={18} />
      </button>
    </div>
  );
}
