import { ChoiceSelect } from '../ui/ChoiceSelect';
import { translationLanguages } from '../shared/languages';

interface Props {
  language: string;
  translating: boolean;
  onChoose: (language: string) => void;
}

export function TranslationSelector({ language, translating, onChoose }: Props) {
  return (
    <div class="translate-control">
      <ChoiceSelect
        class="translate-select"
        title="Translate chapter"
        value={language}
        disabled={translating}
        onChoose={onChoose}
      >
        <option value="">English</option>
        {translationLanguages.map((name) => (
          <option key={name} value={name}>
            {name}
          </option>
        ))}
      </ChoiceSelect>
      {/* A live region that stays in place, so a screen reader hears the translation start. */}
      <span role="status" aria-live="polite">
        {translating && <span class="translate-loading">Translating...</span>}
      </span>
    </div>
  );
}
