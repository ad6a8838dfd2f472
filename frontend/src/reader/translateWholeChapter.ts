import { CommandClient } from '../api/commands';
import type { VerseRecord } from '../api/types';
import { textOf } from '../api/textOf';

/** Verse id to translated text. */
export type TranslatedLines = Record<number, string>;

/** Passes a call's answer on while it is still wanted (and never settles otherwise). */
type Wanted = <T>(call: Promise<T>) => Promise<T>;

/** One call's answer: whether it came from the cache, and the text answered for each verse id. */
async function translateOnce(book: string, chapter: number, language: string, wanted: Wanted) {
  const answer = await wanted(CommandClient.translateChapter(book, chapter, language));
  const entries: unknown = answer?.translations;
  const texts = new Map<number, string>();
  if (Array.isArray(entries)) {
    for (const entry of entries) {
      if (typeof entry?.verse_id === 'number') texts.set(entry.verse_id, textOf(entry.translated_text));
    }
  }
  return { fromCache: answer?.from_cache === true, texts };
}

/** The lines worth showing: an empty translation shows nothing. */
function shown(texts: Map<number, string>): TranslatedLines {
  const lines: TranslatedLines = {};
  for (const [id, text] of texts) if (text) lines[id] = text;
  return lines;
}

/**
 * Translates the whole chapter. The program translates one batch of the
 * missing verses per call and answers the others in their own text, so the
 * page calls again while a call makes progress, until the chapter is
 * answered from the cache or every verse is translated. A verse still in its
 * own text is never shown as a translation. `onProgress` receives the verses
 * translated so far after each call that is not the last; every call goes
 * through `wanted`, so the calls end quietly once nobody wants their answers.
 */
export async function translateWholeChapter(
  book: string,
  chapter: number,
  language: string,
  verses: VerseRecord[],
  onProgress: (lines: TranslatedLines) => void,
  wanted: Wanted,
): Promise<TranslatedLines> {
  const ownText = new Map(verses.map((verse) => [verse.id, verse.text]));
  let translatedBefore = 0;
  for (;;) {
    const { fromCache, texts } = await translateOnce(book, chapter, language, wanted);
    if (fromCache) return shown(texts);
    const translated = new Map([...texts].filter(([id, text]) => text !== ownText.get(id)));
    if (translated.size >= verses.length || translated.size <= translatedBefore) return shown(translated);
    translatedBefore = translated.size;
    onProgress(shown(translated));
  }
}
