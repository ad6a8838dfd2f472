import { useEffect, useRef } from 'preact/hooks';
import { pageBridge } from './bridge';

/** Payloads of the events the program emits, by event name. */
export interface EventPayloads {
  'ollama-pull-progress': { status: string; message: string; percent: number; completed: number; total: number };
  'tts-setup-progress': { stage: string; message: string; percent: number | null };
  'tts-verse-playing': { verseId: number | null; verseIndex?: number; totalVerses?: number };
}

export type EventName = keyof EventPayloads;

export interface AppEvent<K extends EventName> {
  event: K;
  id: number;
  payload: EventPayloads[K];
}

export type StopListening = () => void;

/**
 * Registers a handler for an event of the program. The promise resolves to a
 * stop function once the shell has registered the listener; stopping drops the
 * local registration at once (late deliveries are discarded) and then asks the
 * shell to forget the listener.
 */
export async function listen<K extends EventName>(
  event: K,
  handler: (event: AppEvent<K>) => void,
): Promise<StopListening> {
  const bridge = pageBridge();
  const handlerId = bridge.registerCallback((value) => handler(value as AppEvent<K>));
  const eventId = (await bridge.invoke('plugin:event|listen', {
    event,
    target: { kind: 'Any' },
    handler: handlerId,
  })) as number;
  let stopped = false;
  return () => {
    if (stopped) return;
    stopped = true;
    bridge.unregisterListener(event, eventId);
    // The local registration is already gone; a failed shell clean-up changes nothing for the page.
    bridge.invoke('plugin:event|unlisten', { event, eventId }).catch(() => undefined);
  };
}

/**
 * Listens while the calling component is mounted. Registration is
 * asynchronous, so an unmount that comes first leaves a flag behind that makes
 * the late registration stop itself; no handler outlives its component.
 */
export function useEvent<K extends EventName>(event: K, handler: (payload: EventPayloads[K]) => void): void {
  const handlerRef = useRef(handler);
  handlerRef.current = handler;

  useEffect(() => {
    let cancelled = false;
    let stop: StopListening | null = null;
    listen(event, (delivered) => {
      if (!cancelled) handlerRef.current(delivered.payload);
    }).then(
      (stopListening) => {
        if (cancelled) stopListening();
        else stop = stopListening;
      },
      // Without a registration the component simply receives no events.
      () => undefined,
    );
    return () => {
      cancelled = true;
      stop?.();
    };
  }, [event]);
}
