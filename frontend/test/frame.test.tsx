import { act, cleanup, fireEvent, render, screen } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { App } from '../src/app/App';
import { ErrorBoundary } from '../src/app/ErrorBoundary';
import { showToast, ToastContainer } from '../src/ui/toast';
import { VolumeNav } from '../src/browse/VolumeNav';
import { defaultTabOrder } from '../src/browse/tabs';
import { installBridge } from './fakeBridge';

beforeEach(() => localStorage.clear());
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

/** A desktop colour preference that the test can flip. */
function stubDesktopPreference(dark: boolean) {
  const listeners = new Set<() => void>();
  const query = {
    get matches() {
      return dark;
    },
    addEventListener: (_type: string, listener: () => void) => listeners.add(listener),
    removeEventListener: (_type: string, listener: () => void) => listeners.delete(listener),
  };
  vi.spyOn(window, 'matchMedia').mockImplementation(() => query as unknown as MediaQueryList);
  return (nowDark: boolean) => {
    dark = nowDark;
    listeners.forEach((listener) => listener());
  };
}

describe('theme', () => {
  it('follows the desktop while "system", and the header button picks an explicit theme', async () => {
    localStorage.setItem('theme', 'system');
    const setDesktopDark = stubDesktopPreference(false);
    installBridge({ get_setting: () => null, get_books: () => [], daily_verse: () => null, get_reading_progress: () => [] });
    render(<App />);
    const theme = () => document.documentElement.getAttribute('data-theme');
    expect(theme()).toBe('light');

    act(() => {
      setDesktopDark(true);
    });
    expect(theme()).toBe('dark');
    expect(localStorage.getItem('theme')).toBe('system');

    fireEvent.click(screen.getByTitle('Switch to light mode'));
    expect(theme()).toBe('light');
    expect(localStorage.getItem('theme')).toBe('light');
    act(() => {
      setDesktopDark(false);
    });
    act(() => {
      setDesktopDark(true);
    });
    expect(theme()).toBe('light');
  });
});

describe('toasts', () => {
  it('shows toasts together, newest first, and removes each 3 s after it appeared', () => {
    vi.useFakeTimers();
    render(<ToastContainer />);
    const shown = () => [...document.querySelectorAll('.toast')].map((toast) => `${toast.className}: ${toast.textContent}`);

    act(() => showToast('Saved', 'success'));
    act(() => {
      vi.advanceTimersByTime(1000);
    });
    act(() => {
      showToast('Search failed', 'error');
      showToast('Copied');
    });
    expect(shown()).toEqual(['toast toast-info: Copied', 'toast toast-error: Search failed', 'toast toast-success: Saved']);

    act(() => {
      vi.advanceTimersByTime(2000);
    });
    expect(shown()).toEqual(['toast toast-info: Copied', 'toast toast-error: Search failed']);
    act(() => {
      vi.advanceTimersByTime(1000);
    });
    // The polite live region stays, empty, for the next toast to be announced in.
    const region = document.querySelector('.toast-container')!;
    expect([region.getAttribute('role'), region.getAttribute('aria-live'), region.childElementCount]).toEqual(['status', 'polite', 0]);
  });

  it('removes a toast at once when it is dismissed, leaving the others', () => {
    render(<ToastContainer />);
    act(() => {
      showToast('Highlight saved', 'success');
      showToast('Note saved', 'success');
    });
    fireEvent.click(document.querySelectorAll<HTMLElement>('.toast-dismiss')[1]);
    expect([...document.querySelectorAll('.toast')].map((toast) => toast.textContent)).toEqual(['Note saved']);
  });
});

describe('ErrorBoundary', () => {
  it('replaces a failed render by the error screen and mounts afresh on "Try Again"', () => {
    const logged = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    let broken = true;
    const Page = () => {
      if (broken) throw new Error('verses is undefined');
      return <p>page</p>;
    };
    render(
      <ErrorBoundary>
        <Page />
      </ErrorBoundary>,
    );
    expect(screen.getByText('Something went wrong')).toBeTruthy();
    expect(screen.getByText('verses is undefined')).toBeTruthy();
    expect(logged).toHaveBeenCalledWith('Lectaria app error:', expect.any(Error), undefined);

    broken = false;
    fireEvent.click(screen.getByText('Try Again'));
    expect(screen.getByText('page')).toBeTruthy();
  });
});

describe('VolumeNav', () => {
  function renderTabs() {
    const onTabChange = vi.fn();
    const onReorder = vi.fn();
    render(
      <VolumeNav activeTab="BIBLE" onTabChange={onTabChange} tabOrder={[...defaultTabOrder]} onReorder={onReorder} />,
    );
    const tabs = [...document.querySelectorAll<HTMLButtonElement>('.volume-nav-tab')];
    // Tabs laid out side by side, 100 px apart.
    tabs.forEach((tab, i) => {
      tab.getBoundingClientRect = () => ({ left: i * 100, right: i * 100 + 90 }) as DOMRect;
    });
    return { tabs, onTabChange, onReorder };
  }

  it('treats a press that moves 8 px or less as a click', () => {
    const { tabs, onTabChange, onReorder } = renderTabs();
    fireEvent.pointerDown(tabs[0], { clientX: 10, button: 0 });
    fireEvent.pointerMove(document, { clientX: 18 });
    expect(tabs[0].classList).not.toContain('dragging');
    fireEvent.pointerUp(document);
    fireEvent.click(tabs[0]);
    expect(onTabChange).toHaveBeenCalledWith('BOOK OF MORMON');
    expect(onReorder).not.toHaveBeenCalled();
  });

  it('drags the first tab onto the fourth', () => {
    const { tabs, onReorder } = renderTabs();
    fireEvent.pointerDown(tabs[0], { clientX: 10, button: 0 });
    fireEvent.pointerMove(document, { clientX: 340 });
    expect(tabs[0].classList).toContain('dragging');
    expect(tabs[3].classList).toContain('drag-over');
    fireEvent.pointerMove(document, { clientX: 395 });
    fireEvent.pointerUp(document);

    const [bom, bible, dc, pgp, ...rest] = defaultTabOrder;
    expect(onReorder).toHaveBeenCalledWith([bible, dc, pgp, bom, ...rest]);
    expect(document.querySelector('.dragging, .drag-over')).toBeNull();
  });
});
