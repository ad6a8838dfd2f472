import { CommandClient } from '../api/commands';
import { listsMistral } from '../assistant';

export interface SetupState {
  installed: boolean;
  running: boolean;
  hasModel: boolean;
}

/**
 * What the first-run set-up still has to do. Rejects only when the install
 * check does; a failing model check just leaves the model missing.
 */
export async function probeSetupState(): Promise<SetupState> {
  const answer = await CommandClient.checkOllamaInstalled();
  const installed = answer.installed === true;
  const running = answer.running === true;
  let hasModel = false;
  if (running) {
    try {
      hasModel = listsMistral((await CommandClient.checkOllamaStatus()).models);
    } catch {
      hasModel = false;
    }
  }
  return { installed, running, hasModel };
}
