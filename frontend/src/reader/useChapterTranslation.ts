import { useState } from 'preact/hooks';
import { CommandClient } from '../api/commands';
import { useCommandCalls } from '../api/useCommandCalls';
import { showToast } from '../app/toast';
import { TRANSLATION_FAILED, TRANSLATION_NEEDS_ENGINE } from './messages';

/** The languages the chapter can be translated into, offered after "English". */
export const translationLanguages = [
  'Spanish',
  'French',
  'Portuguese',
  'German',
  'Italian',
  'Chinese',
  'Korean',
  'Japanese',
  'Russian',
  'Arabic',
] as const;

const namesTheEngine = /engine|mistral|model|ollama/i;

/**
 * The chapter in another language, verse by verse, as the AI engine
 * translates it. Only the last language asked for is shown: an earlier
 * translation that answers late is dropped.
 */
export function useChapterTranslation(bookTitle: string, chapterNumber: number | null) {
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
      const answer = await calls.latest(CommandClient.translateChapter(bookTitle, chapterNumber!, chosen));
      const lines: Record<number, string> = {};
      for (const entry of answer.translations) {
        if (entry.translated_text) lines[entry.verse_id] = entry.translated_text;
      }
      setTranslations(lines);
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
