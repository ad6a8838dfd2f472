import { cleanup, fireEvent, render, screen } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { App } from '../src/app/App';
import { SettingsPanel } from '../src/settings/SettingsPanel';
import { installBridge, type CommandHandler, type FakeBridge } from './fakeBridge';
import { settle } from './settle';

let bridge: FakeBridge;

const verseSize = () => document.documentElement.style.getPropertyValue('--verse-size');

beforeEach(() => {
  localStorage.clear();
  document.documentElement.style.removeProperty('--verse-size');
});
afterEach(cleanup);

const storedSettings =
  (values: Record<string, string | null>): CommandHandler =>
  ({ key }) =>
    values[key as string] ?? null;

async function mountPanel(handlers: Record<string, CommandHandler> = {}, theme: 'light' | 'dark' | 'system' = 'light') {
  const props = { onClose: vi.fn(), onThemeChange: vi.fn(), onShowTutorial: vi.fn() };
  bridge = installBridge({
    get_setting: () => null,
    set_setting: ({ key, value }) => ({ key, value }),
    enhanced_voices_status: () => {
      throw 'no status';
    },
    ...handlers,
  });
  render(<SettingsPanel theme={theme} {...props} />);
  await settle();
  return props;
}

const slider = (id: string) => document.querySelector<HTMLInputElement>(`#${id}`)!;
const language = () => document.querySelector<HTMLSelectElement>('#settings-language')!;
const shownValues = () => ({
  fontSize: screen.getByText(/^Font Size: /).textContent,
  fontSlider: slider('settings-font-size').value,
  language: language().value,
  speed: screen.getByText(/^Speed: /).textContent,
  speedSlider: slider('settings-speed').value,
});

describe('settings view', () => {
  it('shows the start values when nothing is stored', async () => {
    await mountPanel();
    expect(bridge.argsOf('get_setting')).toEqual([{ key: 'fontSize' }, { key: 'language' }, { key: 'ttsRate' }]);
    expect(shownValues()).toEqual({
      fontSize: 'Font Size: 18px',
      fontSlider: '18',
      language: 'English',
      speed: 'Speed: 175 words per minute',
      speedSlider: '175',
    });
  });

  it.each([
    ['whole numbers in range', { fontSize: '20', ttsRate: '250' }, 20, 250],
    ['a sign and leading zeros', { fontSize: '+022', ttsRate: '+0175' }, 22, 175],
    ['units and decimals', { fontSize: '20px', ttsRate: '175.5' }, 18, 175],
    ['numbers the sliders cannot show', { fontSize: '48', ttsRate: '500' }, 18, 175],
    ['empty texts', { fontSize: '', ttsRate: '' }, 18, 175],
  ])('opens with stored values given as %s', async (_, stored, size, speed) => {
    await mountPanel({ get_setting: storedSettings({ ...stored, language: 'Russian' }) });
    expect(shownValues()).toEqual({
      fontSize: `Font Size: ${size}px`,
      fontSlider: String(size),
      language: 'Russian',
      speed: `Speed: ${speed} words per minute`,
      speedSlider: String(speed),
    });
  });

  it('keeps the start values and tells the console when loading fails', async () => {
    const consoleError = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    await mountPanel({
      get_setting: ({ key }) => {
        if (key === 'language') throw 'database is locked';
        return '20';
      },
    });
    expect(shownValues().fontSize).toBe('Font Size: 18px');
    expect(consoleError).toHaveBeenCalledWith('Failed to load settings:', 'database is locked');
  });

  it('applies the font size at once and stores every change as text', async () => {
    await mountPanel();
    fireEvent.input(slider('settings-font-size'), { target: { value: '20' } });
    expect(verseSize()).toBe('20px');
    expect(shownValues().fontSize).toBe('Font Size: 20px');
    fireEvent.change(language(), { target: { value: 'Russian' } });
    fireEvent.input(slider('settings-speed'), { target: { value: '250' } });
    await settle();
    expect(bridge.argsOf('set_setting')).toEqual([
      { key: 'fontSize', value: '20' },
      { key: 'language', value: 'Russian' },
      { key: 'ttsRate', value: '250' },
    ]);
    expect(shownValues().speed).toBe('Speed: 250 words per minute');
  });

  it('keeps a change that could not be saved and tells the console', async () => {
    const consoleError = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    await mountPanel({
      set_setting: () => {
        throw 'database is locked';
      },
    });
    fireEvent.input(slider('settings-speed'), { target: { value: '120' } });
    await settle();
    expect(shownValues().speed).toBe('Speed: 120 words per minute');
    expect(consoleError).toHaveBeenCalledWith('Failed to save setting ttsRate:', 'database is locked');
  });

  it('hands theme choices, the tutorial and closing to the page without storing anything', async () => {
    const props = await mountPanel({}, 'system');
    const themeButtons = [...document.querySelectorAll('.theme-btn')];
    expect(themeButtons.map((b) => [b.textContent, b.classList.contains('active')])).toEqual([
      ['Light', false],
      ['Dark', false],
      ['System', true],
    ]);
    fireEvent.click(screen.getByText('Dark'));
    expect(props.onThemeChange).toHaveBeenCalledWith('dark');
    fireEvent.click(screen.getByText('View Tutorial'));
    expect(props.onShowTutorial).toHaveBeenCalledTimes(1);
    fireEvent.click(screen.getByTitle('Close'));
    expect(props.onClose).toHaveBeenCalledTimes(1);
    await settle();
    expect(bridge.argsOf('set_setting')).toEqual([]);
  });

  it('offers the ten languages and shows its fixed texts', async () => {
    await mountPanel();
    expect([...language().options].map((option) => option.value)).toEqual([
      'English',
      'Spanish',
      'French',
      'Portuguese',
      'German',
      'Italian',
      'Chinese',
      'Korean',
      'Japanese',
      'Russian',
    ]);
    const notes = [...document.querySelectorAll('.settings-note')].map((note) => note.textContent);
    expect(notes).toEqual([
      'Translation uses the local Mistral AI engine. Select a language here as default, or use the language dropdown in the verse reader to translate on the fly. Requires the AI engine to be running.',
      'Powered by the local Mistral 7B model. AI features (Scripture Assistant, My Journey, Verse Explain, Translation) all use this single engine — no model selection needed. Set up at first launch.',
    ]);
    expect(document.querySelector('.settings-about')!.textContent).toBe(
      `Lectaria v${__APP_VERSION__}A complete offline scripture study companion with highlights, notes, and AI-powered insights.`,
    );
    expect([...document.querySelectorAll('.settings-section h3')].map((h) => h.textContent)).toEqual([
      'Appearance',
      'Language',
      'Read Aloud',
      'AI Assistant',
      'Help',
    ]);
  });
});

describe('the page and its settings', () => {
  async function startApp(handlers: Record<string, CommandHandler> = {}) {
    bridge = installBridge({
      get_setting: () => null,
      set_setting: ({ key, value }) => ({ key, value }),
      get_books: () => [],
      get_reading_progress: () => [],
      enhanced_voices_status: () => {
        throw 'no status';
      },
      ...handlers,
    });
    render(<App />);
    await settle();
  }

  it.each([
    ['22', '22px'],
    ['+022', '22px'],
    ['22px', ''],
    ['22.5', ''],
    ['100', ''],
    ['', ''],
  ])('applies a stored font size of "%s" at the start as "%s"', async (stored, expected) => {
    localStorage.setItem('tutorial_completed', 'true');
    await startApp({ get_setting: storedSettings({ fontSize: stored }) });
    expect(verseSize()).toBe(expected);
  });

  it('opens settings from the header, hides the sidebar and returns to the books', async () => {
    localStorage.setItem('tutorial_completed', 'true');
    await startApp();
    fireEvent.click(screen.getByTitle('Settings'));
    await settle();
    expect(document.querySelector('.settings-panel')).not.toBeNull();
    expect(document.querySelector('.book-list')).toBeNull();

    fireEvent.click(screen.getByText('Dark'));
    await settle();
    expect(document.documentElement.getAttribute('data-theme')).toBe('dark');
    expect(localStorage.getItem('theme')).toBe('dark');
    expect(document.querySelector('.theme-btn.active')?.textContent).toBe('Dark');

    fireEvent.click(screen.getByTitle('Settings'));
    await settle();
    expect(document.querySelector('.settings-panel')).toBeNull();
    expect(document.querySelector('.book-list')).not.toBeNull();
  });
});
