import { CommandClient } from '../api/commands';
import { textOf } from '../api/textOf';

/** The one model every AI feature of the page asks for, and how it is named to the user. */
export const MODEL_ID = 'mistral:7b';
export const MODEL_NAME = 'Mistral 7B';
export const MODEL_SIZE = '~4.1 GB';

export const ENGINE_DID_NOT_START = 'AI engine did not start. Please try again.';
export const MODEL_READY = 'Model ready!';
export const DOWNLOAD_FAILED = 'Model download failed';
export const DOWNLOADING_MODEL = `Downloading ${MODEL_NAME} (${MODEL_SIZE})…`;

export type EngineStatusKind = 'checking' | 'not_installed' | 'installed_not_running' | 'running_no_model' | 'ready';

export interface EngineStatus {
  kind: EngineStatusKind;
}

/**
 * Whether the engine's model list holds a Mistral model. The list is the
 * engine's own JSON, passed on unchanged, so anything but a list of objects
 * with text names counts as holding none.
 */
export function listsMistral(models: unknown): boolean {
  return (
    Array.isArray(models) &&
    models.some((model) => {
      const name: unknown = model !== null && typeof model === 'object' ? (model as { name?: unknown }).name : undefined;
      return typeof name === 'string' && name.startsWith('mistral');
    })
  );
}

/** Where the local AI engine stands; any failure on the way counts as no engine. */
export async function probeAiEngine(): Promise<EngineStatus> {
  try {
    const installed = await CommandClient.checkOllamaInstalled();
    if (installed.installed !== true) return { kind: 'not_installed' };
    if (installed.running !== true) return { kind: 'installed_not_running' };
    const status = await CommandClient.checkOllamaStatus();
    if (status.available !== true) return { kind: 'installed_not_running' };
    return { kind: listsMistral(status.models) ? 'ready' : 'running_no_model' };
  } catch {
    return { kind: 'not_installed' };
  }
}

export const wait = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

/** The install step's report; the program's answer names no method, so it reads "ok". */
export function installedText(answer: unknown): string {
  const method = answer !== null && typeof answer === 'object' ? textOf((answer as { method?: unknown }).method) : '';
  return `AI engine installed (${method || 'ok'}).`;
}
