import { useEffect, useState } from 'preact/hooks';
import { CommandClient } from '../api/commands';
import { useCommandCalls } from '../api/useCommandCalls';
import { EnhancedVoicesSetup } from '../readaloud';
import { ChoiceSelect } from '../ui/ChoiceSelect';
import { translationLanguages } from '../shared/languages';
import { FONT_SIZE, READING_SPEED, storedNumber, type NumberSetting } from '../shared/storedNumbers';
import type { Theme } from '../shared/theme';
import { ViewHeader } from '../ui/ViewHeader';
import { setVerseSize } from './verseSize';

/** The reader's translation languages after "English", without Arabic. */
export const settingsLanguages = ['English', ...translationLanguages.filter((name) => name !== 'Arabic')];

const DEFAULT_LANGUAGE = 'English';

const themeChoices: Array<{ value: Theme; label: string }> = [
  { value: 'light', label: 'Light' },
  { value: 'dark', label: 'Dark' },
  { value: 'system', label: 'System' },
];

export interface SettingsPanelProps {
  onClose: () => void;
  theme: Theme;
  onThemeChange: (theme: Theme) => void;
  onShowTutorial: () => void;
}

/** Every change is stored at once; the view does not wait for the answer. */
function save(key: string, value: string) {
  CommandClient.setSetting(key, value).catch((error) => console.error(`Failed to save setting ${key}:`, error));
}

interface SliderProps {
  id: string;
  setting: NumberSetting;
  label: string;
  value: number;
  onInput: (value: number) => void;
}

function SettingSlider({ id, setting, label, value, onInput }: SliderProps) {
  return (
    <div class="settings-row settings-slider-row">
      <label class="settings-label" for={id}>
        {label}
      </label>
      <input
        id={id}
        class="settings-slider"
        type="range"
        min={setting.min}
        max={setting.max}
        step={1}
        value={value}
        onInput={(event) => onInput(Number(event.currentTarget.value))}
      />
    </div>
  );
}

/**
 * Theme, verse font size, language and reading speed, the enhanced voices,
 * the assistant's note, the tutorial and the version. The stored values are
 * read at every opening.
 */
export function SettingsPanel({ onClose, theme, onThemeChange, onShowTutorial }: SettingsPanelProps) {
  const [fontSize, setFontSize] = useState(FONT_SIZE.fallback);
  const [language, setLanguage] = useState<string>(DEFAULT_LANGUAGE);
  const [speed, setSpeed] = useState(READING_SPEED.fallback);
  const calls = useCommandCalls();

  useEffect(() => {
    const stored = Promise.all([
      CommandClient.getSetting(FONT_SIZE.key),
      CommandClient.getSetting('language'),
      CommandClient.getSetting(READING_SPEED.key),
    ]);
    calls.latest(stored).then(
      ([storedSize, storedLanguage, storedSpeed]) => {
        const size = storedNumber(FONT_SIZE, storedSize);
        if (size !== null) setFontSize(size);
        if (typeof storedLanguage === 'string' && storedLanguage !== '') setLanguage(storedLanguage);
        const rate = storedNumber(READING_SPEED, storedSpeed);
        if (rate !== null) setSpeed(rate);
      },
      (error) => console.error('Failed to load settings:', error),
    );
  }, [calls]);

  const changeFontSize = (size: number) => {
    setFontSize(size);
    setVerseSize(size);
    save(FONT_SIZE.key, String(size));
  };

  const changeLanguage = (name: string) => {
    setLanguage(name);
    save('language', name);
  };

  const changeSpeed = (rate: number) => {
    setSpeed(rate);
    save(READING_SPEED.key, String(rate));
  };

  return (
    <div class="settings-panel">
      <div class="settings-content">
        <ViewHeader className="settings-header" title="Settings" onClose={onClose} />

        <section class="settings-section ornamental-card">
          <h3>Appearance</h3>
          <div class="settings-row">
            <span class="settings-label" id="settings-theme-label">
              Theme
            </span>
            <div class="theme-buttons" role="group" aria-labelledby="settings-theme-label">
              {themeChoices.map((choice) => (
                <button
                  key={choice.value}
                  type="button"
                  class={choice.value === theme ? 'theme-btn active' : 'theme-btn'}
                  aria-pressed={choice.value === theme}
                  onClick={() => onThemeChange(choice.value)}
                >
                  {choice.label}
                </button>
              ))}
            </div>
          </div>
          <SettingSlider
            id="settings-font-size"
            setting={FONT_SIZE}
            label={`Font Size: ${fontSize}px`}
            value={fontSize}
            onInput={changeFontSize}
          />
        </section>

        <section class="settings-section ornamental-card">
          <h3>
            <label for="settings-language">Language</label>
          </h3>
          <ChoiceSelect id="settings-language" class="settings-select" value={language} onChoose={changeLanguage}>
            {settingsLanguages.map((name) => (
              <option key={name} value={name}>
                {name}
              </option>
            ))}
          </ChoiceSelect>
          <p class="settings-note">
            Translation uses the local Mistral AI engine. Select a language here as default, or use the language
            dropdown in the verse reader to translate on the fly. Requires the AI engine to be running.
          </p>
        </section>

        <section class="settings-section ornamental-card">
          <h3>Read Aloud</h3>
          <SettingSlider
            id="settings-speed"
            setting={READING_SPEED}
            label={`Speed: ${speed} words per minute`}
            value={speed}
            onInput={changeSpeed}
          />
          <EnhancedVoicesSetup />
        </section>

        <section class="settings-section ornamental-card">
          <h3>AI Assistant</h3>
          <p class="settings-note">
            {'Powered by the local '}
            <strong>Mistral 7B</strong>
            {
              ' model. AI features (Scripture Assistant, My Journey, Verse Explain, Translation) all use this single engine \u2014 no model selection needed. Set up at first launch.'
            }
          </p>
        </section>

        <section class="settings-section ornamental-card">
          <h3>Help</h3>
          <button type="button" class="settings-btn" onClick={onShowTutorial}>
            View Tutorial
          </button>
          <div class="settings-about">
            <p>
              <strong>Lectaria</strong> v{__APP_VERSION__}
            </p>
            <p>A complete offline scripture study companion with highlights, notes, and AI-powered insights.</p>
          </div>
        </section>
      </div>
    </div>
  );
}
