import { translationLanguages } from './useChapterTranslation';

interface Props {
  language: string;
  translating: boolean;
  onChoose: (language: string) => void;
}

export function TranslationSelector({ language, translating, onChoose }: Props) {
  return (
    <div class="translate-control">
      <select
        class="translate-select"
        title="Translate chapter"
        value={language}
        disabled={translating}
        onChange={(event) => onChoose(event.currentTarget.value)}
      >
        <option value="">English</option>
        {translationLanguages.map((name) => (
          <option key={name} value={name}>
            {name}
          </option>
        ))}
      </select>
      {translating && <span class="translate-loading">Translating...</span>}
    </div>
  );
}
