import { cleanup, fireEvent, render, screen } from '@testing-library/preact';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { AiPanel, ENGINE_UNREACHABLE, NO_RESPONSE } from '../src/assistant/AiPanel';
import { probeAiEngine } from '../src/assistant/engine';
import { deferred, installBridge, type CommandHandler, type FakeBridge } from './fakeBridge';
import { advance, settle } from './settle';

const engineAt = (installed: boolean, running: boolean) => () => ({ installed, running, port_conflict: false });
const withModels = (models: unknown) => () => ({ available: true, models });
const ready: Record<string, CommandHandler> = {
  check_ollama_installed: engineAt(true, true),
  check_ollama_status: withModels([{ name: 'mistral:7b' }]),
};
const reject = (text: unknown) => () => {
  throw text;
};

let bridge: FakeBridge;

async function openPanel(handlers: Record<string, CommandHandler>, bookTitle: string | null = 'Alma', chapterNumber: number | null = 32) {
  bridge = installBridge(handlers);
  render(<AiPanel bookTitle={bookTitle} chapterNumber={chapterNumber} onClose={() => undefined} />);
  await settle();
}

const messages = () =>
  [...document.querySelectorAll('.ai-message')].map((el) => [
    el.classList.contains('ai-message-user') ? 'user' : 'assistant',
    el.querySelector('.ai-message-content')!.textContent,
  ]);

async function ask(question: string) {
  fireEvent.input(screen.getByPlaceholderText('Ask about the scriptures...'), { target: { value: question } });
  fireEvent.submit(document.querySelector('form.ai-input')!);
  await settle();
}

/** Moves fake time on, letting answers and effects run at each timer. */
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe('probeAiEngine', () => {
  it.each<[string, Record<string, CommandHandler>, string]>([
    ['no engine program', { check_ollama_installed: engineAt(false, false) }, 'not_installed'],
    ['an engine that is not running', { check_ollama_installed: engineAt(true, false) }, 'installed_not_running'],
    ['a status check that finds no engine', { check_ollama_installed: engineAt(true, true), check_ollama_status: () => ({ available: false, models: [] }) }, 'installed_not_running'],
    ['any model named mistral…', { ...ready, check_ollama_status: withModels([{ name: 'llama3' }, { name: 'mistral-nemo:12b' }]) }, 'ready'],
    ['only other models', { ...ready, check_ollama_status: withModels([{ name: 'llama3' }, { name: 'Mistral' }]) }, 'running_no_model'],
    ['no model list', { ...ready, check_ollama_status: () => ({ available: true }) }, 'running_no_model'],
    ['a model list that is not a list', { ...ready, check_ollama_status: withModels({ name: 'mistral' }) }, 'running_no_model'],
    ['names that are not texts', { ...ready, check_ollama_status: withModels([{ name: 7 }, null, 'mistral']) }, 'running_no_model'],
    ['a rejected install check', { check_ollama_installed: reject('boom') }, 'not_installed'],
    ['a rejected status check', { ...ready, check_ollama_status: reject('boom') }, 'not_installed'],
    ['an answer that is not an object', { check_ollama_installed: () => null }, 'not_installed'],
  ])('%s', async (_case, handlers, kind) => {
    installBridge(handlers);
    expect(await probeAiEngine()).toEqual({ kind });
  });

  it('reads no model list when the engine does not run', async () => {
    bridge = installBridge({ check_ollama_installed: engineAt(true, false) });
    await probeAiEngine();
    expect(bridge.argsOf('check_ollama_status')).toEqual([]);
  });
});

describe('AiPanel', () => {
  it('shows the status check until the probe answers, then the set-up for what is missing', async () => {
    const installed = deferred<unknown>();
    bridge = installBridge({ check_ollama_installed: () => installed.promise });
    render(<AiPanel bookTitle={null} chapterNumber={null} onClose={() => undefined} />);
    await settle();
    expect(document.querySelector('.ai-status')!.textContent).toBe('Checking AI engine status…');
    installed.resolve({ installed: false, running: false, port_conflict: false });
    await settle();
    expect(document.querySelector('.ai-status')!.textContent).toBe(
      'AI features require a local AI engine and the Mistral 7B model.Install AI Engine + Mistral 7BInstalls the AI engine and downloads Mistral 7B (~4.1 GB).',
    );
  });

  it.each([
    [engineAt(true, false), 'The AI engine is installed but not running.Start AI Engine'],
    [engineAt(true, true), 'The AI engine is running but the Mistral 7B model isn’t downloaded yet.Download Mistral 7B (~4.1 GB)One-time download. Works offline after.'],
  ])('names the one step that fixes the engine', async (installed, text) => {
    await openPanel({ check_ollama_installed: installed, check_ollama_status: withModels([]) });
    expect(document.querySelector('.ai-status')!.textContent).toBe(text);
  });

  it('shows an answer as text: markup in it stays literal and adds no element', async () => {
    const answer = 'Look: <img src=x onerror=alert(1)> and <b>bold</b>\n  indented';
    await openPanel({ ...ready, ai_query: () => ({ response: answer, model: 'mistral:7b', context_verses_used: 3 }) });
    expect(screen.getByText(/Ask questions about the scriptures/)).toBeTruthy();
    await ask('  What is faith?  ');
    expect(messages()).toEqual([
      ['user', 'What is faith?'],
      ['assistant', answer],
    ]);
    expect(document.querySelector('.ai-panel img, .ai-panel b')).toBeNull();
    expect(document.querySelector('.ai-welcome')).toBeNull();
    expect(bridge.argsOf('ai_query')).toEqual([{ prompt: 'What is faith?', contextBook: 'Alma', contextChapter: 32, model: 'mistral:7b' }]);
  });

  it.each<[string, unknown]>([
    ['an empty response', { response: '' }],
    ['no response', { model: 'mistral:7b' }],
    ['a response that is not text', { response: { text: 'hi' } }],
    ['a number', { response: 42 }],
    ['an answer that is null', null],
  ])('answers %s with the no-response text', async (_case, answer) => {
    await openPanel({ ...ready, ai_query: () => answer });
    await ask('Why?');
    expect(messages()).toEqual([
      ['user', 'Why?'],
      ['assistant', NO_RESPONSE],
    ]);
  });

  it.each<[unknown, string]>([
    ['Ollama request failed. Is the AI engine running?', ENGINE_UNREACHABLE],
    ['could not CONNECT to port', ENGINE_UNREACHABLE],
    [new Error('OLLAMA said no'), ENGINE_UNREACHABLE],
    [
      "The Mistral 7B model isn't installed yet. Set it up from the Scripture Assistant.",
      "The Mistral 7B model isn't installed yet. Set it up from the Scripture Assistant.",
    ],
    [new Error('Engine busy'), 'Engine busy'],
  ])('turns the failure %s into an assistant message', async (error, shown) => {
    await openPanel({ ...ready, ai_query: reject(error) });
    await ask('Why?');
    expect(messages()).toEqual([
      ['user', 'Why?'],
      ['assistant', `Error: ${shown}`],
    ]);
    expect(screen.getByPlaceholderText<HTMLInputElement>('Ask about the scriptures...').disabled).toBe(false);
  });

  it('thinks while a question is pending and sends nothing more meanwhile', async () => {
    const answer = deferred<unknown>();
    await openPanel({ ...ready, ai_query: () => answer.promise });
    await ask('First?');
    expect(document.querySelector('.ai-thinking')!.textContent).toBe('Thinking....');
    expect(document.querySelectorAll('.ai-thinking-dots span')).toHaveLength(4);
    expect(screen.getByPlaceholderText<HTMLInputElement>('Ask about the scriptures...').disabled).toBe(true);
    fireEvent.click(screen.getByText('Explain this chapter'));
    fireEvent.submit(document.querySelector('form.ai-input')!);
    await settle();
    expect(bridge.argsOf('ai_query')).toHaveLength(1);
    answer.resolve({ response: 'Because.' });
    await settle();
    expect(document.querySelector('.ai-thinking')).toBeNull();
    expect(messages().map(([, text]) => text)).toEqual(['First?', 'Because.']);
    expect(document.activeElement).toBe(screen.getByPlaceholderText('Ask about the scriptures...'));
  });

  it('sends nothing for a blank question', async () => {
    await openPanel({ ...ready, ai_query: () => ({ response: 'x' }) });
    await ask('   ');
    expect(bridge.argsOf('ai_query')).toEqual([]);
    expect(screen.getByText<HTMLButtonElement>('Send').disabled).toBe(true);
  });

  it('offers quick actions about the open chapter only', async () => {
    await openPanel({ ...ready, ai_query: () => ({ response: 'x' }) });
    fireEvent.click(screen.getByText('Explain this chapter'));
    await settle();
    fireEvent.click(screen.getByText('Find related passages'));
    await settle();
    expect(bridge.argsOf('ai_query').map((args) => args.prompt)).toEqual([
      'Explain the key themes and teachings in Alma chapter 32',
      'What other scriptures relate to the themes in Alma 32?',
    ]);
    expect(messages().filter(([role]) => role === 'user')).toEqual([
      ['user', 'Explain the key themes and teachings in Alma chapter 32'],
      ['user', 'What other scriptures relate to the themes in Alma 32?'],
    ]);
    expect(screen.getByLabelText('Ask about the scriptures').getAttribute('placeholder')).toBe('Ask about the scriptures...');
  });

  it.each<[string | null, number | null, object]>([
    [null, null, { prompt: 'Q', model: 'mistral:7b' }],
    ['Alma', null, { prompt: 'Q', contextBook: 'Alma', model: 'mistral:7b' }],
  ])('without an open chapter (%s, %s) has no quick actions and sends only the context it has', async (book, chapter, args) => {
    await openPanel({ ...ready, ai_query: () => ({ response: 'x' }) }, book, chapter);
    expect(document.querySelector('.ai-quick-actions')).toBeNull();
    await ask('Q');
    expect(bridge.argsOf('ai_query')).toEqual([args]);
  });
});

describe('AiEngineSetup', () => {
  it('starts the engine, downloads the model with progress and opens the chat when the model is ready', async () => {
    vi.useFakeTimers();
    let running = false;
    let hasModel = false;
    bridge = installBridge({
      check_ollama_installed: () => ({ installed: true, running, port_conflict: false }),
      check_ollama_status: () => ({ available: running, models: hasModel ? [{ name: 'mistral:7b' }] : [] }),
      start_ollama: () => {
        running = true;
        return { status: 'started' };
      },
      pull_ollama_model: () => ({ model: 'mistral:7b', status: 'pulling' }),
    });
    render(<AiPanel bookTitle="Alma" chapterNumber={32} onClose={() => undefined} />);
    await advance(0);
    fireEvent.click(screen.getByText('Start AI Engine'));
    await advance(0);
    expect(screen.getByText<HTMLButtonElement>('Starting…').disabled).toBe(true);
    expect(document.querySelector('.ai-setup-progress-text')!.textContent).toBe('Starting AI engine…');
    await advance(1000);
    expect(bridge.argsOf('pull_ollama_model')).toEqual([{ model: 'mistral:7b' }]);
    expect(screen.getByText('Downloading…')).toBeTruthy();
    expect(document.querySelector('.ai-setup-progress-text')!.textContent).toBe('Downloading Mistral 7B (~4.1 GB)…');
    expect(document.querySelector('.ai-setup-progress-track')).toBeNull();

    bridge.emit('ollama-pull-progress', { status: 'pulling abc', message: 'pulling abc — 1 / 4 MB', percent: 37, completed: 1, total: 4 });
    await advance(0);
    bridge.emit('ollama-pull-progress', { status: 'verifying', message: '', percent: 0, completed: 0, total: 0 });
    await advance(0);
    expect(document.querySelector('.ai-setup-progress-text')!.textContent).toBe('pulling abc — 1 / 4 MB');
    expect(document.querySelector('.ai-setup-progress-label')!.textContent).toBe('Downloading37%');
    expect(document.querySelector<HTMLElement>('.ai-setup-progress-fill')!.style.width).toBe('37%');

    hasModel = true;
    bridge.emit('ollama-pull-progress', { status: 'success', message: 'Model ready!', percent: 100, completed: 0, total: 0 });
    await advance(0);
    expect(document.querySelector('.ai-status')).toBeNull();
    expect(document.querySelector('.ai-chat')).not.toBeNull();
  });

  it('gives up after fifteen probes a second apart when the engine never answers', async () => {
    vi.useFakeTimers();
    bridge = installBridge({ check_ollama_installed: engineAt(true, false), start_ollama: () => ({ status: 'starting' }) });
    render(<AiPanel bookTitle={null} chapterNumber={null} onClose={() => undefined} />);
    await advance(0);
    fireEvent.click(screen.getByText('Start AI Engine'));
    await advance(14_000);
    expect(document.querySelector('.ai-setup-error')).toBeNull();
    await advance(1000);
    expect(bridge.argsOf('check_ollama_installed')).toHaveLength(16);
    expect(document.querySelector('.ai-setup-error')!.textContent).toBe('AI engine did not start. Please try again.');
    expect(screen.getByText<HTMLButtonElement>('Start AI Engine').disabled).toBe(false);
  });

  it('stops its steps when the panel closes', async () => {
    vi.useFakeTimers();
    bridge = installBridge({ check_ollama_installed: engineAt(true, false), start_ollama: () => ({ status: 'starting' }) });
    const { unmount } = render(<AiPanel bookTitle={null} chapterNumber={null} onClose={() => undefined} />);
    await advance(0);
    fireEvent.click(screen.getByText('Start AI Engine'));
    await advance(2000);
    unmount();
    await advance(20_000);
    expect(bridge.argsOf('check_ollama_installed')).toHaveLength(3);
    expect(bridge.localListeners('ollama-pull-progress')).toBe(0);
  });

  it.each<[Record<string, CommandHandler>, string, string]>([
    [{ check_ollama_installed: engineAt(false, false), install_ollama: reject('Visit example.com to download.') }, 'Install AI Engine + Mistral 7B', 'Visit example.com to download.'],
    [{ check_ollama_installed: engineAt(true, false), start_ollama: reject('AI engine not found. Install it first.') }, 'Start AI Engine', 'AI engine not found. Install it first.'],
    [{ check_ollama_installed: engineAt(true, true), check_ollama_status: withModels([]), pull_ollama_model: reject('Invalid model name') }, 'Download Mistral 7B (~4.1 GB)', 'Invalid model name'],
  ])('shows a failed step in the error box and lets the user try again', async (handlers, button, error) => {
    await openPanel(handlers);
    fireEvent.click(screen.getByText(button));
    await settle();
    expect(document.querySelector('.ai-setup-error')!.textContent).toBe(error);
    expect(screen.getByText<HTMLButtonElement>(button).disabled).toBe(false);
    fireEvent.click(screen.getByText(button));
    expect(document.querySelector('.ai-setup-error')).toBeNull();
  });

  it.each([
    ['Pull failed: disk full', 'Pull failed: disk full'],
    ['', 'Model download failed'],
  ])('shows a download error event "%s" as "%s"', async (message, shown) => {
    await openPanel({ check_ollama_installed: engineAt(true, true), check_ollama_status: withModels([]), pull_ollama_model: () => ({ status: 'pulling' }) });
    fireEvent.click(screen.getByText('Download Mistral 7B (~4.1 GB)'));
    await settle();
    bridge.emit('ollama-pull-progress', { status: 'error', message, percent: 0, completed: 0, total: 0 });
    await settle();
    expect(document.querySelector('.ai-setup-error')!.textContent).toBe(shown);
    expect(screen.getByText<HTMLButtonElement>('Download Mistral 7B (~4.1 GB)').disabled).toBe(false);
  });

  it('reports the install and goes on to start the engine', async () => {
    await openPanel({
      check_ollama_installed: engineAt(false, false),
      install_ollama: () => ({ status: 'already_installed' }),
      start_ollama: () => new Promise(() => undefined),
    });
    fireEvent.click(screen.getByText('Install AI Engine + Mistral 7B'));
    await settle();
    expect(screen.getByText('Working…')).toBeTruthy();
    expect(document.querySelector('.ai-setup-progress-text')!.textContent).toBe('Starting AI engine…');
    expect(bridge.argsOf('start_ollama')).toHaveLength(1);
  });
});
