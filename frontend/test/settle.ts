import { act } from '@testing-library/preact';

/** Lets answers, renders and the effects they schedule run their course. */
export async function settle() {
  for (let round = 0; round < 3; round++) {
    await act(() => new Promise<void>((resolve) => setTimeout(resolve, 0)));
  }
}
