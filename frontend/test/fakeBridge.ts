import type { PageBridge } from '../src/api/bridge';

type Args = Record<string, unknown>;
export type CommandHandler = (args: Args) => unknown;

export interface Deferred<T> {
  promise: Promise<T>;
  resolve: (value: T) => void;
  reject: (reason: unknown) => void;
}

export function deferred<T>(): Deferred<T> {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

export interface FakeBridge extends PageBridge {
  calls: Array<{ cmd: string; args: Args }>;
  argsOf(cmd: string): Args[];
  /** Delivers an event the way the shell does: to every listener still registered locally. */
  emit(event: string, payload: unknown): void;
  /** Listeners registered locally (page side) for an event. */
  localListeners(event: string): number;
  /** Listeners the shell still knows for an event (not yet unlistened). */
  shellListeners(event: string): number;
}

/**
 * Installs a stand-in for the shell's page bridge. Commands are answered by
 * `handlers` (a thrown value becomes the rejection); unknown commands are
 * rejected as the shell does. The event commands are handled here unless a
 * handler overrides them.
 */
export function installBridge(handlers: Record<string, CommandHandler> = {}): FakeBridge {
  const callbacks = new Map<number, (value: unknown) => void>();
  const local = new Map<number, { event: string; handler: number }>();
  const shell = new Map<number, string>();
  let nextId = 1;

  const builtIn: Record<string, CommandHandler> = {
    'plugin:event|listen': ({ event, handler }) => {
      const eventId = nextId++;
      local.set(eventId, { event: event as string, handler: handler as number });
      shell.set(eventId, event as string);
      return eventId;
    },
    'plugin:event|unlisten': ({ eventId }) => {
      shell.delete(eventId as number);
      return null;
    },
  };

  const bridge: FakeBridge = {
    calls: [],
    invoke(cmd, args = {}) {
      bridge.calls.push({ cmd, args: args as Args });
      const handler = handlers[cmd] ?? builtIn[cmd];
      if (!handler) return Promise.reject(`Command ${cmd} not found`);
      return Promise.resolve().then(() => handler(args as Args));
    },
    registerCallback(fn) {
      const id = nextId++;
      callbacks.set(id, fn);
      return id;
    },
    unregisterListener(_event, eventId) {
      local.delete(eventId);
    },
    argsOf: (cmd) => bridge.calls.filter((call) => call.cmd === cmd).map((call) => call.args),
    emit(event, payload) {
      for (const [id, listener] of local) {
        if (listener.event === event) callbacks.get(listener.handler)?.({ event, id, payload });
      }
    },
    localListeners: (event) => [...local.values()].filter((listener) => listener.event === event).length,
    shellListeners: (event) => [...shell.values()].filter((name) => name === event).length,
  };
  window.__LECTARIA_BRIDGE__ = bridge;
  return bridge;
}
