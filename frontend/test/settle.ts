import { act } from '@testing-library/preact';
import { vi } from 'vitest';

/** Lets answers, renders and the effects they schedule run their course. */
export async function settle() {
  for (let round = 0; round < 3; round++) {
    await act(() => new Promise<void>((resolve) => setTimeout(resolve, 0)));
  }
}

/** Moves the fake clock on by `ms` inside act, so that the renders it causes are flushed. */
export const advance = (ms = 0) =>
  act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
