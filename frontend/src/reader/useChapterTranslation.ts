import { useState } from 'preact/hooks';
import type { VerseRecord } from '../api/types';
import { useCommandCalls } from '../api/useCommandCalls';
import { showToast } from '../ui/toast';
import { TRANSLATION_FAILED, TRANSLATION_NEEDS_ENGINE } from './messages';
import { translateWholeChapter } from './translateWholeChapter';

const namesTheEngine = /engine|mistral|model|ollama/i;

/**
 * The chapter in another language, verse by verse, as the AI engine
 * translates it. Only the last language asked for is shown: an earlier
 * translation that answers late is dropped.
 */
export function useChapterTranslation(bookTitle: string, chapterNumber: number | null, verses: VerseRecord[]) {
  const calls = useCommandCalls();
  const [language, setLanguage] = useState('');
  const [translations, setTranslations] = useState<Record<number, string>>({});
  const [translating, setTranslating] = useState(false);

  const clear = () => {
    setLanguage('');
    setTranslations({});
  };

  const translate = async (chosen: string) => {
    setTranslating(true);
    setLanguage(chosen);
    // The previous language's lines must not show under the new name meanwhile.
    setTranslations({});
    try {
      setTranslations(
        await translateWholeChapter(bookTitle, chapterNumber!, chosen, verses, setTranslations, (call) => calls.latest(call)),
      );
    } catch (error) {
      clear();
      showToast(namesTheEngine.test(String(error)) ? TRANSLATION_NEEDS_ENGINE : TRANSLATION_FAILED, 'error');
    }
    setTranslating(false);
  };

  return {
    language,
    translations,
    translating,
    choose(chosen: string) {
      if (chosen === '' || chosen === language) clear();
      else if (bookTitle && chapterNumber !== null) void translate(chosen);
    },
  };
}

export type ChapterTranslation = ReturnType<typeof useChapterTranslation>;
