import { cleanup, fireEvent, render, screen } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { App } from '../src/app/App';
import { Tutorial } from '../src/tutorial/Tutorial';
import { installBridge } from './fakeBridge';
import { settle } from './settle';

beforeEach(() => localStorage.clear());
afterEach(cleanup);

const counter = () => document.querySelector('.tutorial-counter')?.textContent ?? null;
const title = () => document.querySelector('.tutorial-title')?.textContent ?? null;
const back = () => document.querySelector<HTMLButtonElement>('.tutorial-prev')!;
const forward = () => document.querySelector<HTMLButtonElement>('.tutorial-next')!;
const dots = () =>
  [...document.querySelectorAll('.tutorial-dot')].map((dot) =>
    dot.classList.contains('active') ? 'active' : dot.classList.contains('completed') ? 'completed' : '',
  );
const features = () =>
  [...document.querySelectorAll('.tutorial-feature')].map((row) => row.querySelector('.tutorial-feature-label')!.textContent);

function mount() {
  const onComplete = vi.fn();
  render(<Tutorial onComplete={onComplete} />);
  return onComplete;
}

describe('tutorial', () => {
  it('starts on slide 1 with Back disabled and walks through all eight to "Get Started"', () => {
    const onComplete = mount();
    expect(counter()).toBe('1 / 8');
    expect(back().disabled).toBe(true);
    expect(title()).toBe('Welcome to Lectaria');
    expect(document.querySelector('.tutorial-subtitle')!.textContent).toBe('Your personal scripture study companion');
    expect(document.querySelector('.tutorial-features')).toBeNull();

    const titles = [title()];
    for (let n = 2; n <= 8; n++) {
      expect(forward().textContent).toBe('Next');
      fireEvent.click(forward());
      expect(counter()).toBe(`${n} / 8`);
      titles.push(title());
    }
    expect(titles).toEqual([
      'Welcome to Lectaria',
      'Sacred Library',
      'Navigate with Ease',
      'Search Across All Scripture',
      'Highlight & Take Notes',
      'Study Tools',
      'Powerful Features',
      'Begin Your Study',
    ]);
    expect(document.querySelector('.tutorial-subtitle')!.textContent).toBe(
      '"Ask, and it shall be given you; seek, and ye shall find"',
    );
    expect(forward().textContent).toBe('Get Started');
    expect(onComplete).not.toHaveBeenCalled();
    fireEvent.click(forward());
    expect(onComplete).toHaveBeenCalledTimes(1);
  });

  it('jumps with the dots, marking the slides before as completed, and goes back with Back', () => {
    mount();
    expect(dots()).toEqual(['active', '', '', '', '', '', '', '']);
    fireEvent.click(screen.getByLabelText('Go to slide 8'));
    expect(dots()).toEqual(['completed', 'completed', 'completed', 'completed', 'completed', 'completed', 'completed', 'active']);
    expect(forward().textContent).toBe('Get Started');
    fireEvent.click(back());
    expect(counter()).toBe('7 / 8');
    fireEvent.click(screen.getByLabelText('Go to slide 1'));
    fireEvent.click(back());
    expect(counter()).toBe('1 / 8');
  });

  it('lists each slide’s features in its own order', () => {
    mount();
    fireEvent.click(screen.getByLabelText('Go to slide 2'));
    expect(features()).toEqual([
      'Book of Mormon',
      'Holy Bible (KJV)',
      'Doctrine & Covenants',
      'Pearl of Great Price',
      'Coptic Bible',
      'Dead Sea Scrolls',
      'Russian Orthodox',
      'Hymns',
    ]);
    fireEvent.click(screen.getByLabelText('Go to slide 3'));
    expect([...document.querySelectorAll('.tutorial-nav-step')].map((step) => step.textContent)).toEqual(['1', '2', '3', '4']);
    fireEvent.click(screen.getByLabelText('Go to slide 5'));
    expect(
      [...document.querySelectorAll<HTMLElement>('.tutorial-color-dot')].map((dot) => dot.style.background.replace(/\s/g, '')),
    ).toEqual([
      'rgba(197,165,90,0.5)',
      'rgba(196,114,108,0.5)',
      'rgba(107,163,190,0.5)',
      'rgba(127,167,127,0.5)',
      'rgba(155,142,196,0.5)',
    ]);
    expect(features()[0]).toBe('Gold — Key doctrine');
  });

  it('keeps keyboard focus inside the card', () => {
    mount();
    expect(document.activeElement).toBe(forward());
    fireEvent.keyDown(forward(), { key: 'Tab' });
    expect(document.activeElement?.textContent).toBe('Skip');
    fireEvent.keyDown(document.activeElement!, { key: 'Tab', shiftKey: true });
    expect(document.activeElement).toBe(forward());
    // Back, focused when it goes back to the first slide, hands the focus on as it is disabled.
    fireEvent.click(forward());
    back().focus();
    fireEvent.click(back());
    expect(back().disabled).toBe(true);
    expect(document.activeElement).toBe(forward());
  });
});

describe('the page and its tutorial', () => {
  async function startApp() {
    installBridge({ get_setting: () => null, get_books: () => [], get_reading_progress: () => [] });
    const view = render(<App />);
    await settle();
    return view;
  }

  it('shows it at the first start until skipped, and not after a restart', async () => {
    const view = await startApp();
    expect(counter()).toBe('1 / 8');
    fireEvent.click(screen.getByText('Skip'));
    await settle();
    expect(document.querySelector('.tutorial-overlay')).toBeNull();
    expect(localStorage.getItem('tutorial_completed')).toBe('true');

    view.unmount();
    await startApp();
    expect(document.querySelector('.tutorial-overlay')).toBeNull();
  });

  it('shows it again from slide 1 when asked for, from the header or the settings view', async () => {
    localStorage.setItem('tutorial_completed', 'true');
    await startApp();
    fireEvent.click(screen.getByTitle('Tutorial'));
    await settle();
    expect(counter()).toBe('1 / 8');
    fireEvent.click(screen.getByLabelText('Go to slide 8'));
    fireEvent.click(forward());
    await settle();
    expect(document.querySelector('.tutorial-overlay')).toBeNull();

    fireEvent.click(screen.getByTitle('Settings'));
    await settle();
    fireEvent.click(screen.getByText('View Tutorial'));
    await settle();
    expect(counter()).toBe('1 / 8');
    expect(localStorage.getItem('tutorial_completed')).toBe('true');
  });
});
