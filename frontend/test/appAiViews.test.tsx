import { cleanup, fireEvent, render, screen } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { App } from '../src/app/App';
import { installBridge, type CommandHandler } from './fakeBridge';
import { settle } from './settle';

const noEngine: Record<string, CommandHandler> = {
  check_ollama_installed: () => ({ installed: false, running: false, port_conflict: false }),
};

async function startApp(overrides: Record<string, CommandHandler> = {}) {
  installBridge({
    get_setting: () => null,
    get_books: () => [{ id: 1, title: 'Enos', book_order: 1, num_chapters: 1, volume_title: 'Book of Mormon' }],
    daily_verse: () => Promise.reject('Query returned no rows'),
    get_reading_progress: () => [],
    get_hymns: () => [],
    ...noEngine,
    ...overrides,
  });
  const view = render(<App />);
  await settle();
  return view;
}

const overlay = () => document.querySelector('.first-run-overlay');

beforeEach(() => localStorage.clear());
afterEach(cleanup);

describe('App and the AI views', () => {
  it('shows the first-run set-up only once the tutorial is done, and never again once skipped', async () => {
    await startApp();
    expect(overlay()).toBeNull();
    cleanup();

    localStorage.setItem('tutorial_completed', 'true');
    await startApp();
    expect(overlay()).not.toBeNull();
    fireEvent.click(screen.getByText('Skip for Now'));
    expect(overlay()).toBeNull();
    expect(localStorage.getItem('setup_completed')).toBe('true');
    cleanup();

    await startApp();
    expect(overlay()).toBeNull();
  });

  it('opens and closes the assistant from the header', async () => {
    localStorage.setItem('tutorial_completed', 'true');
    localStorage.setItem('setup_completed', 'true');
    await startApp();
    fireEvent.click(screen.getByTitle('AI Assistant'));
    await settle();
    expect(document.querySelector('.ai-panel .ai-status')!.textContent).toContain(
      'AI features require a local AI engine and the Mistral 7B model.',
    );
    fireEvent.click(screen.getByTitle('Close AI Assistant'));
    expect(document.querySelector('.ai-panel')).toBeNull();
    fireEvent.click(screen.getByTitle('AI Assistant'));
    fireEvent.click(screen.getByTitle('AI Assistant'));
    expect(document.querySelector('.ai-panel')).toBeNull();
  });

  it('opens My Journey from the search row in place of the book list and closes it back', async () => {
    localStorage.setItem('tutorial_completed', 'true');
    localStorage.setItem('setup_completed', 'true');
    await startApp();
    fireEvent.click(screen.getByTitle('My Journey'));
    await settle();
    expect(document.querySelector('.my-journey h2')!.textContent).toBe('My Journey');
    expect(document.querySelector('.book-list')).toBeNull();
    fireEvent.click(screen.getByTitle('My Journey'));
    expect(document.querySelector('.my-journey')).not.toBeNull();
    fireEvent.click(screen.getByTitle('Close'));
    expect(document.querySelector('.my-journey')).toBeNull();
    expect(document.querySelector('.book-list')).not.toBeNull();
  });
});
