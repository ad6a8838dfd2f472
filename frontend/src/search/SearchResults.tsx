import type { VerseRecord } from '../api/types';
import { verseLabel } from '../shared/labels';
import { verseCountText } from './verseCount';

interface Props {
  verses: VerseRecord[];
  /** Opens a result's chapter at its top. */
  onOpen: (bookTitle: string, chapter: number) => void;
}

/** The full list of the last verse search, in the main area; a search without hits says so. */
export function SearchResults({ verses, onOpen }: Props) {
  return (
    <div class="content-area">
      <h2 class="verse-header">Search Results</h2>
      <p class="search-result-count">{verseCountText(verses.length)}</p>
      <div class="search-results-list">
        {verses.map((verse, index) => (
          <button
            key={index}
            type="button"
            class="search-result-card ornamental-card"
            data-verse-id={verse.id}
            onClick={() => {
              if (verse.book_title && verse.chapter_number) onOpen(verse.book_title, verse.chapter_number);
            }}
          >
            {/* A button holds phrasing content only: spans laid out as blocks. */}
            <span class="search-result-header">
              <span class="search-result-ref">{verseLabel(verse)}</span>
              {verse.volume_title && <span class="search-result-volume">{verse.volume_title}</span>}
            </span>
            <span class="search-result-text">
              <sup class="verse-number">{verse.verse_number}</sup>
              {verse.text}
            </span>
          </button>
        ))}
      </div>
    </div>
  );
}
