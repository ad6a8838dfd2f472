import { useEffect, useRef, useState } from 'preact/hooks';
import { CommandClient } from '../api/commands';
import type { HymnRecord, VerseRecord } from '../api/types';
import { showToast } from '../ui/toast';
import { HYMNS_TAB } from '../browse';
import { SearchIcon } from '../icons/icons';
import { SearchDropdown } from './SearchDropdown';
import { searchText } from './searchText';
import { verseCountText } from './verseCount';

interface Props {
  activeTab: string;
  onVerseSelect: (verse: VerseRecord) => void;
  onHymnSelect: (hymn: HymnRecord) => void;
  onSearchResults: (results: VerseRecord[]) => void;
  onNavigateReference: (bookTitle: string, chapter: number, verse: number | null) => void;
}

/** How many verses a search asks for; the main area lists them all. */
const VERSE_SEARCH_LIMIT = 100;

/**
 * One input for three jobs: on the hymnal tab it searches hymns; elsewhere a
 * text that reads as a reference opens that chapter, and any other text is
 * searched in the verses of all volumes.
 */
export function SearchBar({ activeTab, onVerseSelect, onHymnSelect, onSearchResults, onNavigateReference }: Props) {
  const [text, setText] = useState('');
  const [verseResults, setVerseResults] = useState<VerseRecord[]>([]);
  const [hymnResults, setHymnResults] = useState<HymnRecord[]>([]);
  const [open, setOpen] = useState(false);
  const [searching, setSearching] = useState(false);
  /** What a screen reader is told once a verse search has answered. */
  const [announced, setAnnounced] = useState('');
  const input = useRef<HTMLInputElement>(null);
  const dropdown = useRef<HTMLDivElement>(null);

  useEffect(() => {
    const closeOutside = (event: MouseEvent) => {
      const target = event.target as Node | null;
      if (target && (input.current?.contains(target) || dropdown.current?.contains(target))) return;
      setOpen(false);
    };
    document.addEventListener('mousedown', closeOutside);
    return () => document.removeEventListener('mousedown', closeOutside);
  }, []);

  const search = async () => {
    const query = text.trim();
    if (query === '' || searching) return;
    setSearching(true);
    setAnnounced('');
    setVerseResults([]);
    setHymnResults([]);
    try {
      if (activeTab === HYMNS_TAB) {
        const hymns = await CommandClient.searchHymns(searchText(query));
        setHymnResults(hymns);
        setOpen(hymns.length > 0);
        return;
      }
      const place = await CommandClient.resolveReference(query);
      if (place.found && place.book_title && place.chapter) {
        onNavigateReference(place.book_title, place.chapter, place.verse ?? null);
        setOpen(false);
        setText('');
        return;
      }
      const verses = await CommandClient.searchLectaria(searchText(query), undefined, VERSE_SEARCH_LIMIT);
      setVerseResults(verses);
      setAnnounced(verseCountText(verses.length));
      setOpen(verses.length > 0);
      onSearchResults(verses);
    } catch (error) {
      console.error('Search failed:', error);
      showToast('Search failed', 'error');
      setVerseResults([]);
      setHymnResults([]);
    } finally {
      setSearching(false);
    }
  };

  const onHymnsTab = activeTab === HYMNS_TAB;
  const shown = onHymnsTab ? hymnResults : verseResults;

  return (
    <div class="search-bar-container">
      {/* In place from the start, so each new count is announced. */}
      <p class="visually-hidden" role="status" aria-live="polite">
        {announced}
      </p>
      <div class="search-bar">
        <SearchIcon size={18} className="search-bar-icon" />
        <input
          ref={input}
          type="text"
          class="search-input"
          placeholder="Search, or jump to a reference (e.g. Alma 32, John 3:16)…"
          value={text}
          onInput={(event) => setText(event.currentTarget.value)}
          onKeyDown={(event) => {
            if (event.key === 'Enter') void search();
            else if (event.key === 'Escape') setOpen(false);
          }}
          onFocus={() => {
            if (verseResults.length > 0 || hymnResults.length > 0) setOpen(true);
          }}
        />
        <button type="button" class="search-btn" disabled={searching} onClick={() => void search()}>
          {searching ? 'Searching...' : 'Search'}
        </button>
      </div>
      {open &&
        shown.length > 0 &&
        (onHymnsTab ? (
          <SearchDropdown
            kind="hymns"
            dropdownRef={dropdown}
            hymns={hymnResults}
            onPick={(hymn) => {
              setOpen(false);
              onHymnSelect(hymn);
            }}
          />
        ) : (
          <SearchDropdown
            kind="verses"
            dropdownRef={dropdown}
            verses={verseResults}
            onPick={(verse) => {
              setOpen(false);
              onVerseSelect(verse);
            }}
          />
        ))}
    </div>
  );
}
