/** The operations the shell injects into the page before any of its scripts run. */
export interface PageBridge {
  invoke(cmd: string, args?: object): Promise<unknown>;
  registerCallback(fn: (value: unknown) => void): number;
  unregisterListener(event: string, eventId: number): void;
}

declare global {
  interface Window {
    __LECTARIA_BRIDGE__?: PageBridge;
  }
}

export function pageBridge(): PageBridge {
  const bridge = window.__LECTARIA_BRIDGE__;
  if (!bridge) throw new Error('The Lectaria bridge is not available');
  return bridge;
}

/** Sends one command; the answer or the rejection text comes back unchanged. */
export async function invoke<T>(cmd: string, args: object = {}): Promise<T> {
  return (await pageBridge().invoke(cmd, args)) as T;
}

/**
 * Keeps only the keys whose value is defined. JSON would drop undefined
 * values anyway; dropping them here makes the object handed to the bridge
 * exactly what reaches the program, while null is still sent as null.
 */
export function definedOnly(args: Record<string, unknown>): Record<string, unknown> {
  return Object.fromEntries(Object.entries(args).filter(([, value]) => value !== undefined));
}
