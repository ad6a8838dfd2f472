import { cleanup, fireEvent, render } from '@testing-library/preact';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { HighlightWithVerseRecord, NoteWithVerseRecord, VerseRecord } from '../src/api/types';
import { SearchDropdown } from '../src/search/SearchDropdown';
import { cut, shorten } from '../src/shared/labels';
import { StudyView } from '../src/study/StudyView';
import { installBridge } from './fakeBridge';
import { settle } from './settle';

/**
 * Characters of more than one UTF-16 unit, each with the start of itself that
 * a code point cut keeps when the segmenter is missing, by units kept: an
 * emoji (one surrogate pair), a flag (two regional indicators) and a letter
 * with a combining accent.
 */
const CHARACTERS: Array<[string, string, Record<number, string>]> = [
  ['an emoji', '\u{1F4D6}', { 1: '' }],
  ['a flag', '\u{1F1E8}\u{1F1E6}', { 1: '', 2: '\u{1F1E8}', 3: '\u{1F1E8}' }],
  ['a combining mark', 'e\u0301', { 1: 'e' }],
];

/** Every place the n-th unit can fall in the character: before it, inside it, just after it. */
const cuts = (character: string) => Array.from({ length: character.length + 1 }, (_, within) => within);

/** A lone surrogate or a mark with nothing before it in the same text: half a character. */
const endsInHalf = (shown: string) => /[\uD800-\uDBFF]$|(^|[^\uD800-\uDBFF])[\uDC00-\uDFFF]$/.test(shown.replace(/\.\.\.$/, ''));

const textWith = (character: string, max: number, within: number) =>
  `${'a'.repeat(max - within)}${character}${' and more words'.repeat(20)}`;

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

describe('previews cut on whole characters', () => {
  const max = 150;
  for (const [name, character, codePointStart] of CHARACTERS) {
    for (const within of cuts(character)) {
      it(`${name} with ${within} of its units before the cut`, () => {
        const text = textWith(character, max, within);
        const kept = `${'a'.repeat(max - within)}${within === character.length ? character : ''}`;
        expect([cut(text, max), shorten(text, max)]).toEqual([`${kept}...`, `${kept}...`]);

        // Without the segmenter the cut keeps whole code points.
        vi.stubGlobal('Intl', { ...Intl, Segmenter: undefined });
        const codePoints = `${'a'.repeat(max - within)}${codePointStart[within] ?? (within === 0 ? '' : character)}`;
        expect(cut(text, max)).toBe(`${codePoints}...`);
        expect(endsInHalf(cut(text, max))).toBe(false);
      });
    }
  }

  it('keeps a text of exactly n units whole and trims blanks before "..." only where the study view does', () => {
    const text = `${'a'.repeat(98)}\u{1F4D6}`;
    expect(cut(text, 100)).toBe(text);
    expect(shorten(text, 100)).toBe(text);
    expect(cut(`${'a'.repeat(97)} \u{1F4D6}`, 99)).toBe(`${'a'.repeat(97)} ...`);
    expect(shorten(`${'a'.repeat(97)} \u{1F4D6}`, 99)).toBe(`${'a'.repeat(97)}...`);
  });
});

describe('the views show whole characters', () => {
  const emojiAtCut = (max: number) => textWith('\u{1F4D6}', max, 1);
  const verse = { id: 1, reference: 'Alma 32:21', book_title: 'Alma', chapter_number: 32, verse_number: 21 };

  it('in My Study\'s highlights (150) and notes (100 and 200)', async () => {
    const highlight = { ...verse, verse_id: 1, color: 'gold', created_at: 1, text: emojiAtCut(150) } as HighlightWithVerseRecord;
    const note = { ...verse, verse_id: 1, created_at: 1, updated_at: 1, verse_text: emojiAtCut(100), text: emojiAtCut(200) } as NoteWithVerseRecord;
    installBridge({ get_all_highlights: () => [highlight], get_all_notes: () => [note] });
    const { getByText } = render(<StudyView onClose={() => undefined} onNavigate={() => undefined} />);
    await settle();
    const shown = () => [...document.querySelectorAll('.study-item span:not(.study-item-reference)')].map((e) => e.textContent!);
    const highlightTexts = shown();
    fireEvent.click(getByText('Notes'));
    const noteTexts = shown();
    expect([...highlightTexts, ...noteTexts]).toEqual([`${'a'.repeat(149)}...`, `${'a'.repeat(99)}...`, `${'a'.repeat(199)}...`]);
  });

  it('in the search drop-down (100)', () => {
    const found = { ...verse, text: emojiAtCut(100) } as VerseRecord;
    render(<SearchDropdown kind="verses" verses={[found]} onPick={() => undefined} dropdownRef={{ current: null }} />);
    const snippets = [...document.querySelectorAll('.search-result-snippet')].map((e) => e.textContent);
    expect(snippets.at(-1)).toBe(`${'a'.repeat(99)}...`);
  });
});
