import { act, cleanup, fireEvent, render, screen } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { EnhancedVoicesStatus } from '../src/api/types';
import { App } from '../src/app/App';
import { useTtsBanner } from '../src/readaloud/useTtsBanner';
import { EnhancedVoicesSetup } from '../src/readaloud/EnhancedVoicesSetup';
import { TtsGlobalBanner } from '../src/readaloud/TtsGlobalBanner';
import { deferred, installBridge, type CommandHandler, type FakeBridge } from './fakeBridge';
import { advance, settle } from './settle';

let bridge: FakeBridge;

afterEach(cleanup);

describe('voice set-up banner', () => {
  function Banner() {
    const banner = useTtsBanner();
    return banner ? <TtsGlobalBanner banner={banner} /> : null;
  }

  const progress = async (stage: string, message: string, percent: number | null) => {
    bridge.emit('tts-setup-progress', { stage, message, percent });
    await advance();
  };
  const shown = () => {
    const banner = document.querySelector('.tts-global-banner');
    if (!banner) return null;
    return {
      message: banner.querySelector('.tts-global-banner-message')!.textContent,
      percent: banner.querySelector('.tts-global-banner-pct')?.textContent ?? null,
      fill: banner.querySelector<HTMLElement>('.tts-global-banner-fill')!.style.width,
    };
  };

  beforeEach(async () => {
    vi.useFakeTimers();
    bridge = installBridge();
    render(<Banner />);
    await advance();
  });
  afterEach(async () => {
    cleanup();
    await act(async () => {
      await vi.runOnlyPendingTimersAsync();
    });
    vi.useRealTimers();
  });

  it.each([
    ['creating-venv', 'Setting up voice engine...', 5, { percent: '5%', fill: '5%' }],
    ['installing', 'Downloading voice engine — this may take a minute...', 0, { percent: null, fill: '0%' }],
    ['installing', 'Almost there', null, { percent: null, fill: '0%' }],
    ['installing', 'Finishing', 100, { percent: null, fill: '100%' }],
    ['complete', 'Voice engine ready!', 40, { percent: null, fill: '100%' }],
    ['error', 'Voice engine install failed. Check your internet connection.', 60, { percent: null, fill: '0%' }],
  ])('shows a "%s" event with "%s" at %s', async (stage, message, percent, expected) => {
    expect(shown()).toBeNull();
    await progress(stage, message, percent);
    expect(shown()).toEqual({ message, ...expected });
  });

  it.each([
    ['complete', 3000],
    ['error', 10000],
  ])('hides after a "%s" event once %s ms have passed', async (stage, ms) => {
    await progress(stage, 'done', 100);
    await advance(ms - 1);
    expect(shown()).not.toBeNull();
    await advance(1);
    expect(shown()).toBeNull();
  });

  it('stays while the set-up is running', async () => {
    await progress('installing', 'Downloading', 100);
    await advance(60000);
    expect(shown()?.message).toBe('Downloading');
  });

  it('lets a new event cancel the pending hide', async () => {
    await progress('complete', 'Voice engine ready!', 100);
    await advance(2000);
    await progress('creating-venv', 'Setting up voice engine...', 5);
    await advance(60000);
    expect(shown()).toEqual({ message: 'Setting up voice engine...', percent: '5%', fill: '5%' });
    await progress('error', 'Failed to create venv: <b>no space</b>', 0);
    await advance(9999);
    expect(document.querySelector('.tts-global-banner b')).toBeNull();
    expect(shown()?.message).toBe('Failed to create venv: <b>no space</b>');
    await advance(1);
    expect(shown()).toBeNull();
  });
});

describe('the page places the banner', () => {
  it('between the search row and the body, whichever view is open', async () => {
    localStorage.setItem('tutorial_completed', 'true');
    bridge = installBridge({ get_setting: () => null, get_books: () => [], get_reading_progress: () => [] });
    render(<App />);
    await settle();
    bridge.emit('tts-setup-progress', { stage: 'installing', message: 'Downloading', percent: 19 });
    await settle();
    const banner = document.querySelector('.tts-global-banner')!;
    expect(banner.previousElementSibling?.classList).toContain('search-row');
    expect(banner.nextElementSibling?.classList).toContain('app-body');
    localStorage.clear();
  });
});

describe('enhanced-voice panel', () => {
  const status = (overrides: Partial<EnhancedVoicesStatus> = {}): EnhancedVoicesStatus => ({
    active_engine: 'say',
    clt_installed: true,
    server_running: false,
    venv_ready: false,
    ...overrides,
  });

  async function mountPanel(handlers: Record<string, CommandHandler>) {
    bridge = installBridge(handlers);
    render(<EnhancedVoicesSetup />);
    await settle();
  }

  const panelText = () => document.body.textContent;
  const setupButton = () => document.querySelector<HTMLButtonElement>('.settings-btn');
  const resultNote = () => document.querySelector('.tts-voices-setup-result')?.textContent ?? null;

  it('shows nothing while no status has come', async () => {
    await mountPanel({
      enhanced_voices_status: () => {
        throw 'no status';
      },
    });
    expect(document.body.innerHTML).toBe('<div></div>');
  });

  it.each([
    ['the server runs', status({ server_running: true, active_engine: 'piper' })],
    ['only the environment is ready', status({ venv_ready: true })],
  ])('reports the enhanced voices as active when %s', async (_, answer) => {
    await mountPanel({ enhanced_voices_status: () => answer });
    expect(document.querySelector('.settings-note')!.innerHTML).toBe(
      '✓ <strong>Enhanced neural voices</strong> are active. Read Aloud is using the high-quality Piper voices.',
    );
    expect(setupButton()).toBeNull();
  });

  it('offers the Python packages first, then asks to click “Set Up” again and reads the status again', async () => {
    const statuses = [status({ clt_installed: false }), status({ clt_installed: true })];
    await mountPanel({
      enhanced_voices_status: () => statuses.shift() ?? status(),
      install_command_line_tools: () => ({ status: 'installer_opened' }),
    });
    expect(panelText()).toBe(
      'Read Aloud works now using the system voice. For higher-quality neural voices, set up the optional enhanced engine. This first needs the Python packages python3-venv and python3-pip.Install Python Packages',
    );
    fireEvent.click(setupButton()!);
    await settle();
    expect(bridge.calls.map((call) => call.cmd)).toEqual([
      'enhanced_voices_status',
      'install_command_line_tools',
      'enhanced_voices_status',
    ]);
    expect(resultNote()).toBe('Install them with “sudo apt-get install python3-venv python3-pip”, then click “Set Up” again.');
    expect(setupButton()!.textContent).toBe('Set Up Enhanced Voices');
    expect(document.querySelector('.tts-voices-setup-intro')!.textContent).toBe(
      'Read Aloud works now using the system voice. For higher-quality neural voices, set up the optional enhanced engine (one-time ~220\u202fMB download, needs internet).',
    );
  });

  it('is busy while the set-up request runs, then tells it has started', async () => {
    const answer = deferred<unknown>();
    await mountPanel({ enhanced_voices_status: () => status(), setup_enhanced_voices: () => answer.promise });
    fireEvent.click(setupButton()!);
    await settle();
    expect(setupButton()!.disabled).toBe(true);
    expect(setupButton()!.textContent).toBe('Working…');
    answer.resolve({ status: 'setting_up' });
    await settle();
    expect(setupButton()!.disabled).toBe(false);
    expect(setupButton()!.textContent).toBe('Set Up Enhanced Voices');
    expect(resultNote()).toBe(
      'Setting up enhanced voices… progress shows in the banner above. This downloads ~220\u202fMB and needs internet.',
    );
  });

  it('says the voices are ready and then shows them active', async () => {
    const statuses = [status(), status({ venv_ready: true })];
    await mountPanel({
      enhanced_voices_status: () => statuses.shift(),
      setup_enhanced_voices: () => ({ status: 'already_ready' }),
    });
    fireEvent.click(setupButton()!);
    await settle();
    expect(screen.getByText('Enhanced neural voices')).not.toBeNull();
    expect(setupButton()).toBeNull();
  });

  it('shows the command’s error text under the button', async () => {
    await mountPanel({
      enhanced_voices_status: () => status(),
      setup_enhanced_voices: () => {
        throw "Enhanced voices need Apple's Command Line Tools. Install them first, then try again.";
      },
    });
    fireEvent.click(setupButton()!);
    await settle();
    expect(resultNote()).toBe("Enhanced voices need Apple's Command Line Tools. Install them first, then try again.");
    expect(setupButton()!.disabled).toBe(false);
  });
});
