import { afterEach, describe, expect, it, vi } from 'vitest';
import { fontsLoaded } from '../src/styles/fontsLoaded';

/** A face whose load the test settles by hand, recording when it was asked for. */
function face(name: string, asked: string[]) {
  let settle: { resolve: () => void; reject: (error: Error) => void } | undefined;
  return {
    load: () => {
      asked.push(name);
      return new Promise<void>((resolve, reject) => (settle = { resolve, reject }));
    },
    resolve: () => settle?.resolve(),
    reject: () => settle?.reject(new Error('bad face')),
  };
}

function declareFaces(...faces: ReturnType<typeof face>[]) {
  Object.defineProperty(document, 'fonts', { configurable: true, value: faces });
}

/** Resolves to whether `promise` has settled once pending callbacks ran. */
async function settled(promise: Promise<unknown>): Promise<boolean> {
  let done = false;
  void promise.then(() => (done = true));
  await vi.advanceTimersByTimeAsync(0);
  return done;
}

afterEach(() => {
  document.head.innerHTML = '';
  vi.useRealTimers();
});

describe('fonts before the first view', () => {
  it('waits for a style sheet still loading, then for every face it declares', async () => {
    vi.useFakeTimers();
    const asked: string[] = [];
    const link = document.createElement('link');
    link.rel = 'stylesheet';
    document.head.append(link);
    const [regular, italic] = [face('regular', asked), face('italic', asked)];
    declareFaces();
    const waiting = fontsLoaded();

    // The faces are known only once the sheet has loaded.
    declareFaces(regular, italic);
    expect(await settled(waiting)).toBe(false);
    expect(asked).toEqual([]);
    link.dispatchEvent(new Event('load'));
    expect(await settled(waiting)).toBe(false);
    expect(asked).toEqual(['regular', 'italic']);

    regular.resolve();
    expect(await settled(waiting)).toBe(false);
    italic.resolve();
    expect(await settled(waiting)).toBe(true);
  });

  it('is not held back by a face that fails', async () => {
    vi.useFakeTimers();
    const good = face('good', []);
    const bad = face('bad', []);
    declareFaces(good, bad);
    const waiting = fontsLoaded();
    await settled(waiting);
    bad.reject();
    good.resolve();
    expect(await settled(waiting)).toBe(true);
  });

  it('gives up on a face that never answers after a second', async () => {
    vi.useFakeTimers();
    declareFaces(face('silent', []));
    const waiting = fontsLoaded();
    await vi.advanceTimersByTimeAsync(999);
    expect(await settled(waiting)).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(await settled(waiting)).toBe(true);
  });
});
