import type { Ref } from 'preact';
import type { HymnRecord, VerseRecord } from '../api/types';
import { cut, verseLabel } from '../shared/labels';

/** The drop-down shows this many verses; the full list is in the main area. */
export const DROPDOWN_VERSES = 8;
const SNIPPET_LENGTH = 100;

type Props = { dropdownRef: Ref<HTMLDivElement> } & (
  | { kind: 'hymns'; hymns: HymnRecord[]; onPick: (hymn: HymnRecord) => void }
  | { kind: 'verses'; verses: VerseRecord[]; onPick: (verse: VerseRecord) => void }
);

export function SearchDropdown(props: Props) {
  if (props.kind === 'hymns') {
    return (
      <div class="search-dropdown" ref={props.dropdownRef}>
        {props.hymns.map((hymn, index) => (
          <button key={index} type="button" class="search-result-item" onClick={() => props.onPick(hymn)}>
            <span class="search-result-ref">{hymn.hymn_number ? `#${hymn.hymn_number} ${hymn.title}` : hymn.title}</span>
            {hymn.author && <span class="search-result-snippet">{hymn.author}</span>}
          </button>
        ))}
      </div>
    );
  }
  const { verses, onPick } = props;
  return (
    <div class="search-dropdown" ref={props.dropdownRef}>
      {verses.slice(0, DROPDOWN_VERSES).map((verse, index) => (
        <button key={index} type="button" class="search-result-item" onClick={() => onPick(verse)}>
          <span class="search-result-ref">{verseLabel(verse)}</span>
          {verse.volume_title && (
            <span class="search-result-snippet" style={{ fontSize: '11px', color: 'var(--text-muted)' }}>
              {verse.volume_title}
            </span>
          )}
          <span class="search-result-snippet">{cut(verse.text, SNIPPET_LENGTH)}</span>
        </button>
      ))}
      {verses.length > DROPDOWN_VERSES && (
        <div class="search-dropdown-footer">
          Showing {DROPDOWN_VERSES} of {verses.length} results — see full list below
        </div>
      )}
    </div>
  );
}
