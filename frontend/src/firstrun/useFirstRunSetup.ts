import { useEffect, useState } from 'preact/hooks';
import { CommandClient } from '../api/commands';
import {
  DOWNLOADING_MODEL,
  ENGINE_DID_NOT_START,
  errorText,
  installedText,
  listsMistral,
  MODEL_ID,
  wait,
} from '../assistant/engine';
import { usePullProgress } from '../assistant/usePullProgress';
import { useAlive } from '../reader/useAlive';
import { probeSetupState, type SetupState } from './probeSetupState';

export type SetupPhase =
  | 'checking'
  | 'ready_to_install'
  | 'installing'
  | 'starting'
  | 'pulling'
  | 'verifying'
  | 'done'
  | 'error';

export const EVERYTHING_READY = 'Everything is ready!';
export const READY_TO_SET_UP = 'Ready to set up';
export const NOT_VERIFIED = 'Model finished downloading but could not be verified. Try again or skip for now.';

const START_PROBE_ROUNDS = 15;
const START_PROBE_INTERVAL_MS = 1000;
const VERIFY_ROUNDS = 10;
const VERIFY_INTERVAL_MS = 1500;

/**
 * The first-run set-up's steps and what they show. The set-up, the
 * verification runs and the progress listener share one state, the last
 * writer winning; each of them checks after every wait that the overlay is
 * still shown and stops quietly when it is not.
 */
export function useFirstRunSetup() {
  const alive = useAlive();
  const [phase, setPhase] = useState<SetupPhase>('checking');
  const [rows, setRows] = useState<SetupState>({ installed: false, running: false, hasModel: false });
  const [statusText, setStatusText] = useState('Checking system…');
  const [percent, setPercent] = useState(0);
  const [error, setError] = useState<string | null>(null);

  const verify = async () => {
    for (let round = 0; round < VERIFY_ROUNDS; round++) {
      await wait(VERIFY_INTERVAL_MS);
      if (!alive.current) return;
      let found = false;
      try {
        found = listsMistral((await CommandClient.checkOllamaStatus()).models);
      } catch {
        // A failed check is one more miss.
      }
      if (!alive.current) return;
      if (found) {
        setRows((current) => ({ ...current, running: true, hasModel: true }));
        setPhase('done');
        setStatusText(EVERYTHING_READY);
        return;
      }
    }
    setError(NOT_VERIFIED);
    setPhase('error');
  };

  /** Probes once more; null when the overlay went meanwhile. */
  const probe = async (): Promise<SetupState | null> => {
    const state = await probeSetupState();
    return alive.current ? state : null;
  };

  const steps = async () => {
    let state = await probe();
    if (!state) return;
    if (!state.installed) {
      setPhase('installing');
      setStatusText('Installing AI engine… (one-time, ~150 MB)');
      const answer = await CommandClient.installOllama();
      if (!alive.current) return;
      setStatusText(installedText(answer));
    }
    state = await probe();
    if (!state) return;
    if (!state.running) {
      setPhase('starting');
      setStatusText('Starting AI engine…');
      await CommandClient.startOllama();
      let running = false;
      for (let round = 0; round < START_PROBE_ROUNDS && !running; round++) {
        await wait(START_PROBE_INTERVAL_MS);
        if (!alive.current) return;
        const probed = await probe();
        if (!probed) return;
        running = probed.running;
      }
      if (!running) throw new Error(ENGINE_DID_NOT_START);
    }
    state = await probe();
    if (!state) return;
    if (state.hasModel) {
      setPhase('verifying');
      void verify();
      return;
    }
    setPhase('pulling');
    setStatusText(DOWNLOADING_MODEL);
    setPercent(0);
    // The answer only says whether a download started; the progress listener takes over.
    await CommandClient.pullOllamaModel(MODEL_ID);
  };

  const runSetup = () => {
    setError(null);
    setPercent(0);
    steps().catch((reason: unknown) => {
      if (!alive.current) return;
      setError(errorText(reason));
      setPhase('error');
    });
  };

  usePullProgress({
    setPercent,
    setStatusText,
    onSuccess() {
      setPhase('verifying');
      void verify();
    },
    onError(text) {
      setError(text);
      setPhase('error');
    },
  });

  useEffect(() => {
    probeSetupState().then(
      (state) => {
        if (!alive.current) return;
        setRows(state);
        const ready = state.installed && state.running && state.hasModel;
        setPhase(ready ? 'done' : 'ready_to_install');
        setStatusText(ready ? EVERYTHING_READY : READY_TO_SET_UP);
      },
      () => {
        if (!alive.current) return;
        setPhase('ready_to_install');
        setStatusText(READY_TO_SET_UP);
      },
    );
  }, []);

  return { phase, rows, statusText, percent, error, runSetup };
}
