import { cleanup, fireEvent, render } from '@testing-library/preact';
import { afterEach, describe, expect, it } from 'vitest';
import type { VerseRecord } from '../src/api/types';
import { ToastContainer } from '../src/ui/toast';
import { VerseDisplay } from '../src/reader/VerseDisplay';
import { installBridge, type CommandHandler, type FakeBridge } from './fakeBridge';
import { settle } from './settle';

const chapterOf = (count: number): VerseRecord[] =>
  Array.from({ length: count }, (_, i) => ({
    id: 500 + i,
    verse_number: i + 1,
    text: `Verse ${i + 1} in English.`,
    reference: `Alma 5:${i + 1}`,
    book_title: 'Alma',
    volume_title: 'Book of Mormon',
    chapter_number: 5,
  }));

/**
 * The program's chapter translation: one batch of at most 20 missing verses
 * per call, kept in a cache; the other verses come back in their own text.
 */
function translatingProgram(verses: VerseRecord[], cache = new Map<number, string>()): CommandHandler {
  return ({ targetLanguage }) => {
    const missing = verses.filter((verse) => !cache.has(verse.id));
    const fromCache = missing.length === 0;
    for (const verse of missing.slice(0, 20)) cache.set(verse.id, `(${targetLanguage}) ${verse.verse_number}`);
    return {
      from_cache: fromCache,
      translations: verses.map((verse) => ({
        verse_id: verse.id,
        verse_number: verse.verse_number,
        translated_text: cache.get(verse.id) ?? verse.text,
      })),
    };
  };
}

let bridge: FakeBridge;

async function openChapter(verses: VerseRecord[], translate: CommandHandler) {
  bridge = installBridge({
    get_highlights_for_chapter: () => [],
    get_notes_for_chapter: () => [],
    get_related_talks: () => [],
    translate_chapter: translate,
  });
  const view = render(
    <>
      <VerseDisplay verses={verses} bookTitle="Alma" chapterNumber={5} />
      <ToastContainer />
    </>,
  );
  await settle();
  return view;
}

const choose = async (language: string) => {
  fireEvent.change(document.querySelector('.translate-select')!, { target: { value: language } });
  await settle();
};
const translationLines = () => [...document.querySelectorAll('.verse-translation')].map((line) => line.textContent);
const toasts = () => [...document.querySelectorAll('.toast')].map((toast) => toast.textContent);

afterEach(cleanup);

describe('chapter translation', () => {
  it('translates a chapter longer than one batch whole, and a second visit comes from the cache', async () => {
    const verses = chapterOf(25);
    const cache = new Map<number, string>();
    const view = await openChapter(verses, translatingProgram(verses, cache));
    await choose('Spanish');
    expect(bridge.argsOf('translate_chapter')).toHaveLength(2);
    expect(translationLines()).toEqual(verses.map((verse) => `Spanish: (Spanish) ${verse.verse_number}`));
    expect(document.querySelector('.translate-loading')).toBeNull();
    view.unmount();

    await openChapter(verses, translatingProgram(verses, cache));
    await choose('Spanish');
    expect(bridge.argsOf('translate_chapter')).toHaveLength(1);
    expect(translationLines()).toHaveLength(25);
  });

  it('asks once for a chapter that fits one batch', async () => {
    const verses = chapterOf(20);
    await openChapter(verses, translatingProgram(verses));
    await choose('French');
    expect(bridge.argsOf('translate_chapter')).toHaveLength(1);
    expect(translationLines()).toHaveLength(20);
  });

  it('stops when a call makes no progress and never shows a verse in its own text as translated', async () => {
    const verses = chapterOf(3);
    // An engine that leaves verse 3 out every time.
    await openChapter(verses, () => ({
      from_cache: false,
      translations: verses.map((verse) => ({
        verse_id: verse.id,
        verse_number: verse.verse_number,
        translated_text: verse.verse_number === 3 ? verse.text : `Vers ${verse.verse_number}`,
      })),
    }));
    await choose('German');
    expect(bridge.argsOf('translate_chapter')).toHaveLength(2);
    expect(translationLines()).toEqual(['German: Vers 1', 'German: Vers 2']);
  });

  it.each<[string, unknown]>([
    ['translated texts that are not texts', { from_cache: true, translations: [{ verse_id: 500, verse_number: 1, translated_text: { html: '<b>x</b>' } }, { verse_id: 501, verse_number: 2, translated_text: 7 }] }],
    ['a translation list that is not a list', { from_cache: true, translations: '<b>x</b>' }],
    ['no answer object', null],
  ])('treats %s as empty', async (_case, answer) => {
    await openChapter(chapterOf(2), () => answer);
    await choose('Italian');
    expect(translationLines()).toEqual([]);
    expect(toasts()).toEqual([]);
    expect(document.querySelector<HTMLSelectElement>('.translate-select')!.value).toBe('Italian');
  });

  it('returns to English with the engine message when a later call fails', async () => {
    const verses = chapterOf(25);
    const program = translatingProgram(verses);
    let calls = 0;
    await openChapter(verses, (args) => {
      calls += 1;
      if (calls === 2) throw 'Ollama request failed. Is the AI engine running?';
      return program(args);
    });
    await choose('Spanish');
    expect(translationLines()).toEqual([]);
    expect(document.querySelector<HTMLSelectElement>('.translate-select')!.value).toBe('');
    expect(toasts()).toEqual(['Translation needs the AI engine. Set it up in the Scripture Assistant.']);
  });

  // WebKit sends no change event for the option the user picked last on the same
  // element, so the page's return to English must come with a fresh select.
  it('gives the select back afresh, focused, after a failure, and the same language translates next time', async () => {
    const verses = chapterOf(2);
    let engineUp = false;
    await openChapter(verses, (args) => {
      if (!engineUp) throw 'Ollama request failed. Is the AI engine running?';
      return translatingProgram(verses)(args);
    });
    const first = document.querySelector<HTMLSelectElement>('.translate-select')!;
    first.focus();
    await choose('Spanish');
    const second = document.querySelector<HTMLSelectElement>('.translate-select')!;
    expect(second).not.toBe(first);
    expect(second.value).toBe('');
    expect(document.activeElement).toBe(second);

    engineUp = true;
    await choose('Spanish');
    expect(translationLines()).toEqual(['Spanish: (Spanish) 1', 'Spanish: (Spanish) 2']);
    expect(document.querySelector('.translate-select')).toBe(second);
  });
});
