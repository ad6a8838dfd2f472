import { act, cleanup, fireEvent, render, screen } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FirstRunSetup } from '../src/firstrun/FirstRunSetup';
import { probeSetupState } from '../src/firstrun/probeSetupState';
import { deferred, installBridge, type CommandHandler, type FakeBridge } from './fakeBridge';
import { advance } from './settle';

/** A stand-in engine whose state the tests change as the commands would. */
interface Engine {
  installed: boolean;
  running: boolean;
  models: unknown;
}

let bridge: FakeBridge;
let engine: Engine;
const onComplete = vi.fn();

function engineCommands(overrides: Record<string, CommandHandler> = {}): Record<string, CommandHandler> {
  return {
    check_ollama_installed: () => ({ installed: engine.installed, running: engine.running, port_conflict: false }),
    check_ollama_status: () => ({ available: engine.running, models: engine.running ? engine.models : [] }),
    install_ollama: () => {
      if (!engine.installed) throw 'Visit ollama.example to download.';
      return { status: 'already_installed' };
    },
    start_ollama: () => {
      engine.running = true;
      return { status: 'started' };
    },
    pull_ollama_model: () => ({ model: 'mistral:7b', status: 'pulling' }),
    ...overrides,
  };
}

/** Moves fake time on, letting answers and renders run at each timer. */
async function mount(overrides: Record<string, CommandHandler> = {}) {
  bridge = installBridge(engineCommands(overrides));
  const view = render(<FirstRunSetup onComplete={onComplete} />);
  await advance(0);
  return view;
}

const status = () => document.querySelector('.first-run-status-msg')!.textContent;
const buttons = () => [...document.querySelectorAll<HTMLButtonElement>('.first-run-btn')].map((b) => [b.textContent, b.disabled]);
const rows = () => [...document.querySelectorAll('.first-run-row')].map((row) => row.textContent);
const error = () => document.querySelector('.first-run-error')?.textContent ?? null;
const bar = () => document.querySelector<HTMLElement>('.first-run-progress-bar')?.style.width ?? null;
const progress = (payload: object) => bridge.emit('ollama-pull-progress', { completed: 0, total: 0, ...payload });

beforeEach(() => {
  vi.useFakeTimers();
  engine = { installed: true, running: false, models: [] };
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.clearAllMocks();
});

describe('probeSetupState', () => {
  beforeEach(() => vi.useRealTimers());

  it.each<[string, Engine, Record<string, CommandHandler>, object]>([
    ['a stopped engine, without asking for models', { installed: true, running: false, models: [] }, {}, { installed: true, running: false, hasModel: false }],
    ['a mistral model', { installed: false, running: true, models: [{ name: 'mistral:latest' }] }, {}, { installed: false, running: true, hasModel: true }],
    ['other models only', { installed: true, running: true, models: [{ name: 'llama3' }] }, {}, { installed: true, running: true, hasModel: false }],
    ['a model list of the wrong type', { installed: true, running: true, models: 'mistral' }, {}, { installed: true, running: true, hasModel: false }],
    ['a failing model check', { installed: true, running: true, models: [] }, { check_ollama_status: () => Promise.reject('boom') }, { installed: true, running: true, hasModel: false }],
  ])('reads %s', async (_case, state, overrides, expected) => {
    engine = state;
    bridge = installBridge(engineCommands(overrides));
    expect(await probeSetupState()).toEqual(expected);
    if (!state.running) expect(bridge.argsOf('check_ollama_status')).toEqual([]);
  });

  it('rejects when the install check rejects', async () => {
    installBridge({ check_ollama_installed: () => Promise.reject('no bridge') });
    await expect(probeSetupState()).rejects.toBe('no bridge');
  });
});

describe('FirstRunSetup', () => {
  it('opens on the check and shows everything ready when the engine holds the model', async () => {
    engine = { installed: true, running: true, models: [{ name: 'mistral:7b' }] };
    const installed = deferred<unknown>();
    bridge = installBridge(engineCommands({ check_ollama_installed: () => installed.promise }));
    render(<FirstRunSetup onComplete={onComplete} />);
    await advance(0);
    expect(status()).toBe(' Checking system…');
    expect(buttons()).toEqual([
      ['Working…', true],
      ['Continue in Background', false],
    ]);
    installed.resolve({ installed: true, running: true, port_conflict: false });
    await advance(0);
    expect(status()).toBe(' Everything is ready!');
    expect([...document.querySelectorAll('.first-run-check.ok')].map((mark) => mark.textContent)).toEqual(['✓', '✓', '✓']);
    expect(rows()).toEqual(['✓AI EngineInstalled', '✓Engine RunningRunning in background', '✓Mistral 7B ModelDownloaded']);
    fireEvent.click(screen.getByText('Begin Scripture Study'));
    expect(onComplete).toHaveBeenCalledTimes(1);
  });

  it('walks from a stopped engine through start, download and verification to done', async () => {
    await mount();
    expect(status()).toBe(' Ready to set up');
    expect(rows()).toEqual([
      '✓AI EngineInstalled',
      '○Engine RunningWill be started automatically',
      '○Mistral 7B ModelWill be downloaded (~4.1 GB)',
    ]);
    expect(buttons()).toEqual([
      ['Set Up AI Features', false],
      ['Skip for Now', false],
    ]);

    fireEvent.click(screen.getByText('Set Up AI Features'));
    await advance(0);
    expect(status()).toBe(' Starting AI engine…');
    expect(bridge.argsOf('install_ollama')).toEqual([]);
    expect(bar()).toBe('0%');

    await advance(1000);
    expect(status()).toBe(' Downloading Mistral 7B (~4.1 GB)…');
    expect(bridge.argsOf('pull_ollama_model')).toEqual([{ model: 'mistral:7b' }]);
    expect(buttons()).toEqual([
      ['Working…', true],
      ['Continue in Background', false],
    ]);

    progress({ status: 'pulling abc', message: 'pulling abc — 1 / 4 MB', percent: 37 });
    await advance(0);
    expect([status(), bar(), document.querySelector('.first-run-progress-pct')!.textContent]).toEqual([
      ' pulling abc — 1 / 4 MB',
      '37%',
      '37%',
    ]);
    progress({ status: 'verifying sha', message: '', percent: 0 });
    await advance(0);
    expect([status(), bar()]).toEqual([' pulling abc — 1 / 4 MB', '37%']);

    engine.models = [{ name: 'mistral:7b' }];
    progress({ status: 'success', message: 'Model ready!', percent: 100 });
    await advance(0);
    expect(status()).toBe(' Model ready!');
    expect(document.querySelector('.first-run-progress')).toBeNull();
    expect(buttons()[0]).toEqual(['Working…', true]);

    await advance(1500);
    expect(status()).toBe(' Everything is ready!');
    expect(rows()).toEqual(['✓AI EngineInstalled', '✓Engine RunningRunning in background', '✓Mistral 7B ModelDownloaded']);
    expect(buttons()).toEqual([['Begin Scripture Study', false]]);
  });

  it('shows the install failure and keeps the rows as they were', async () => {
    engine.installed = false;
    await mount();
    fireEvent.click(screen.getByText('Set Up AI Features'));
    await advance(0);
    expect(error()).toBe('Visit ollama.example to download.');
    expect(buttons()).toEqual([
      ['Try Again', false],
      ['Skip for Now', false],
    ]);
    expect(rows()[0]).toBe('○AI EngineWill be installed (~150 MB)');
    expect(bridge.argsOf('start_ollama')).toEqual([]);
  });

  it('names the install step while it runs', async () => {
    engine.installed = false;
    await mount({ install_ollama: () => new Promise(() => undefined) });
    fireEvent.click(screen.getByText('Set Up AI Features'));
    await advance(0);
    expect(status()).toBe(' Installing AI engine… (one-time, ~150 MB)');
    expect(bar()).toBe('0%');
  });

  it('fails after fifteen rounds when the started engine never answers, and tries again from the first probe', async () => {
    await mount({ start_ollama: () => ({ status: 'starting' }) });
    fireEvent.click(screen.getByText('Set Up AI Features'));
    await advance(14_000);
    expect(error()).toBeNull();
    await advance(1000);
    expect(error()).toBe('AI engine did not start. Please try again.');
    const probes = bridge.argsOf('check_ollama_installed').length;
    expect(probes).toBe(1 + 2 + 15);

    engine.running = true;
    engine.models = [{ name: 'mistral:7b' }];
    fireEvent.click(screen.getByText('Try Again'));
    await advance(0);
    expect(error()).toBeNull();
    expect(bridge.argsOf('check_ollama_installed').length).toBe(probes + 3);
    expect(bridge.argsOf('pull_ollama_model')).toEqual([]);
    await advance(1500);
    expect(status()).toBe(' Everything is ready!');
  });

  it('ends in an error when a downloaded model is never listed', async () => {
    engine.running = true;
    await mount();
    progress({ status: 'success', message: 'Model ready!', percent: 100 });
    await advance(9 * 1500);
    expect(error()).toBeNull();
    await advance(1500);
    expect(error()).toBe('Model finished downloading but could not be verified. Try again or skip for now.');
    expect(bridge.argsOf('check_ollama_status')).toHaveLength(1 + 10);
  });

  it.each([
    ['Download interrupted. Check your internet connection and try again.', 'Download interrupted. Check your internet connection and try again.'],
    ['', 'Model download failed'],
  ])('follows a download started elsewhere into the error "%s"', async (message, shown) => {
    await mount();
    progress({ status: 'error', message, percent: 0 });
    await advance(0);
    expect(error()).toBe(shown);
    // The failure is told once, on the error line.
    expect(document.querySelector('.first-run-card')!.textContent!.split(shown)).toHaveLength(2);
    expect(buttons()[0]).toEqual(['Try Again', false]);
  });

  it('names one download size, in the model row and the footnote alike', async () => {
    await mount();
    const sizes = document.querySelector('.first-run-card')!.textContent!.match(/~[\d.]+ GB/g);
    expect(sizes).toEqual(['~4.1 GB', '~4.1 GB']);
  });

  it.each(['Skip for Now', 'Continue in Background'])('completes at once on "%s"', async (label) => {
    await mount();
    if (label === 'Continue in Background') {
      fireEvent.click(screen.getByText('Set Up AI Features'));
      await advance(1000);
    }
    fireEvent.click(screen.getByText(label));
    expect(onComplete).toHaveBeenCalledTimes(1);
  });

  it('stops every step once unmounted', async () => {
    const view = await mount({ start_ollama: () => ({ status: 'starting' }) });
    fireEvent.click(screen.getByText('Set Up AI Features'));
    progress({ status: 'success', message: 'Model ready!', percent: 100 });
    await advance(1000);
    const installChecks = bridge.argsOf('check_ollama_installed').length;
    const statusChecks = bridge.argsOf('check_ollama_status').length;
    act(() => view.unmount());
    await advance(60_000);
    expect(bridge.argsOf('check_ollama_installed')).toHaveLength(installChecks);
    expect(bridge.argsOf('check_ollama_status')).toHaveLength(statusChecks);
    expect(bridge.localListeners('ollama-pull-progress')).toBe(0);
  });

  it('removes a listener whose registration completes after the overlay went', async () => {
    const registered = deferred<unknown>();
    let listens = 0;
    bridge = installBridge({
      ...engineCommands(),
      'plugin:event|listen': () => {
        listens += 1;
        return registered.promise;
      },
      'plugin:event|unlisten': () => null,
    });
    const view = render(<FirstRunSetup onComplete={onComplete} />);
    await advance(0);
    act(() => view.unmount());
    registered.resolve(41);
    await advance(0);
    expect(listens).toBe(1);
    expect(bridge.argsOf('plugin:event|unlisten')).toEqual([{ event: 'ollama-pull-progress', eventId: 41 }]);
  });

  it('shows the footnote word for word', async () => {
    await mount();
    expect(document.querySelector('.first-run-footnote')!.textContent).toBe(
      'Everything except AI works right now — reading, search, highlights, notes, hymns, and Read Aloud need no setup. The optional AI features (Scripture Assistant, My Journey, Verse Explain, Translation) run a local Mistral 7B engine — a one-time ~4.1 GB download that needs internet. You can skip and set it up anytime from the Scripture Assistant panel.',
    );
    expect(document.querySelector('.first-run-subtitle')!.textContent).toBe(
      'A complete offline scripture study companion. Let’s get the AI features ready.',
    );
  });

  it('takes the keyboard and keeps Tab inside the card', async () => {
    const outside = document.createElement('button');
    document.body.append(outside);
    await mount();
    expect(document.activeElement).toBe(document.querySelector('.first-run-card'));
    const tab = (shiftKey = false) => fireEvent.keyDown(document.activeElement ?? document.body, { key: 'Tab', shiftKey });
    tab();
    expect(document.activeElement!.textContent).toBe('Set Up AI Features');
    tab();
    expect(document.activeElement!.textContent).toBe('Skip for Now');
    tab();
    expect(document.activeElement!.textContent).toBe('Set Up AI Features');
    tab(true);
    expect(document.activeElement!.textContent).toBe('Skip for Now');
    outside.focus();
    tab();
    expect(document.activeElement!.textContent).toBe('Set Up AI Features');
    outside.remove();
  });
});
