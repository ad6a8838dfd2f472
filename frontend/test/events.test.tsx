import { act, cleanup, render } from '@testing-library/preact';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { listen, useEvent } from '../src/api/events';
import { deferred, installBridge } from './fakeBridge';

const EVENT = 'tts-verse-playing';
const payload = { verseId: 7, verseIndex: 0, totalVerses: 3 };

function Listener({ onPayload }: { onPayload: (p: unknown) => void }) {
  useEvent(EVENT, onPayload);
  return null;
}

/** Lets pending promise callbacks run. */
const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

afterEach(cleanup);

describe('listen', () => {
  it('delivers events until stopped, then leaves no listener behind', async () => {
    const bridge = installBridge();
    const handler = vi.fn();
    const stop = await listen(EVENT, handler);

    expect(bridge.argsOf('plugin:event|listen')).toEqual([
      { event: EVENT, target: { kind: 'Any' }, handler: expect.any(Number) },
    ]);
    bridge.emit(EVENT, payload);
    expect(handler).toHaveBeenCalledWith(expect.objectContaining({ event: EVENT, payload }));

    stop();
    stop();
    await settle();
    bridge.emit(EVENT, payload);
    expect(handler).toHaveBeenCalledTimes(1);
    expect(bridge.localListeners(EVENT)).toBe(0);
    expect(bridge.shellListeners(EVENT)).toBe(0);
    expect(bridge.argsOf('plugin:event|unlisten')).toHaveLength(1);
  });

  it('rejects when the shell refuses the registration', async () => {
    installBridge({
      'plugin:event|listen': () => {
        throw 'not allowed';
      },
    });
    await expect(listen(EVENT, () => undefined)).rejects.toBe('not allowed');
  });
});

describe('useEvent', () => {
  it('hands payloads to the mounted component and unregisters on unmount', async () => {
    const bridge = installBridge();
    const onPayload = vi.fn();
    const view = render(<Listener onPayload={onPayload} />);
    await settle();

    bridge.emit(EVENT, payload);
    expect(onPayload).toHaveBeenCalledWith(payload);

    act(() => view.unmount());
    await settle();
    expect(bridge.localListeners(EVENT)).toBe(0);
    expect(bridge.shellListeners(EVENT)).toBe(0);
  });

  it('stops a registration that completes only after the unmount', async () => {
    const registration = deferred<number>();
    const bridge = installBridge({ 'plugin:event|listen': () => registration.promise });
    const onPayload = vi.fn();
    const view = render(<Listener onPayload={onPayload} />);
    await settle();

    act(() => view.unmount());
    registration.resolve(41);
    await settle();

    expect(bridge.argsOf('plugin:event|unlisten')).toEqual([{ event: EVENT, eventId: 41 }]);
    bridge.emit(EVENT, payload);
    expect(onPayload).not.toHaveBeenCalled();
  });

  it('lives without events when the registration fails', async () => {
    const bridge = installBridge({
      'plugin:event|listen': () => {
        throw 'not allowed';
      },
    });
    const view = render(<Listener onPayload={() => undefined} />);
    await settle();
    act(() => view.unmount());
    expect(bridge.argsOf('plugin:event|unlisten')).toHaveLength(0);
  });
});
