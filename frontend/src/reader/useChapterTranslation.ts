import { useState } from 'preact/hooks';
import { CommandClient } from '../api/commands';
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

/** The chapter in another language, verse by verse, as the AI engine translates it. */
export function useChapterTranslation(bookTitle: string, chapterNumber: number | null, alive: { current: boolean }) {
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
      const answer = await CommandClient.translateChapter(bookTitle, chapterNumber!, chosen);
      if (!alive.current) return;
      const lines: Record<number, string> = {};
      for (const entry of answer.translations) {
        if (entry.translated_text) lines[entry.verse_id] = entry.translated_text;
      }
      setTranslations(lines);
    } catch (error) {
      if (!alive.current) return;
      clear();
      showToast(namesTheEngine.test(String(error)) ? TRANSLATION_NEEDS_ENGINE : TRANSLATION_FAILED, 'error');
    } finally {
      if (alive.current) setTranslating(false);
    }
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
