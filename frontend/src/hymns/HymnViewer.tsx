import type { HymnDetail } from '../api/types';

interface Props {
  hymn: HymnDetail;
  onBack: () => void;
}

/** One hymn with its credits and its verses and choruses in the order given. */
export function HymnViewer({ hymn, onBack }: Props) {
  const numbered = !!hymn.hymn_number;
  return (
    <div class="hymn-viewer">
      <nav class="verse-breadcrumb">
        <button type="button" class="breadcrumb-link" onClick={onBack}>
          Hymns
        </button>
        <span class="breadcrumb-sep">›</span>
        <span class="breadcrumb-current">{numbered ? `#${hymn.hymn_number} ${hymn.title}` : hymn.title}</span>
      </nav>
      <h2 class="hymn-title">{numbered ? `${hymn.hymn_number}. ${hymn.title}` : hymn.title}</h2>
      {(hymn.author || hymn.composer) && (
        <div class="hymn-credits">
          {hymn.author && `Text: ${hymn.author}`}
          {hymn.author && hymn.composer && <span class="hymn-credits-sep"> | </span>}
          {hymn.composer && `Music: ${hymn.composer}`}
        </div>
      )}
      <div class="hymn-verses">
        {hymn.verses.map((verse, index) =>
          verse.verse_type === 'chorus' ? (
            <div key={index} class="hymn-verse hymn-chorus">
              <p class="hymn-verse-text chorus-text">
                <em>Chorus:</em> {verse.text}
              </p>
            </div>
          ) : (
            <div key={index} class="hymn-verse">
              <p class="hymn-verse-text">
                <span class="hymn-verse-num">{verse.verse_number}.</span> {verse.text}
              </p>
            </div>
          ),
        )}
      </div>
    </div>
  );
}
