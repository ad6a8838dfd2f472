import { useEffect, useState } from 'preact/hooks';
import { CommandClient } from '../api/commands';
import { errorText } from '../api/errorText';
import { useCommandCalls } from '../api/useCommandCalls';
import {
  DOWNLOADING_MODEL,
  ENGINE_DID_NOT_START,
  installedText,
  listsMistral,
  MODEL_ID,
  usePullProgress,
  wait,
} from '../assistant';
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

const EVERYTHING_READY = 'Everything is ready!';
const READY_TO_SET_UP = 'Ready to set up';
const NOT_VERIFIED = 'Model finished downloading but could not be verified. Try again or skip for now.';

const START_PROBE_ROUNDS = 15;
const START_PROBE_INTERVAL_MS = 1000;
const VERIFY_ROUNDS = 10;
const VERIFY_INTERVAL_MS = 1500;

/**
 * The first-run set-up's steps and what they show. The set-up, the
 * verification runs and the progress listener share one state, the last
 * writer winning. Each of them waits through `calls.each`, so it stops
 * quietly at its next wait once the overlay is gone.
 */
export function useFirstRunSetup() {
  const calls = useCommandCalls();
  const [phase, setPhase] = useState<SetupPhase>('checking');
  const [rows, setRows] = useState<SetupState>({ installed: false, running: false, hasModel: false });
  const [statusText, setStatusText] = useState('Checking system…');
  const [percent, setPercent] = useState(0);
  const [error, setError] = useState<string | null>(null);

  const verify = async () => {
    for (let round = 0; round < VERIFY_ROUNDS; round++) {
      await calls.each(wait(VERIFY_INTERVAL_MS));
      let found = false;
      try {
        found = listsMistral((await calls.each(CommandClient.checkOllamaStatus())).models);
      } catch {
        // A failed check is one more miss.
      }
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

  const steps = async () => {
    const probe = () => calls.each(probeSetupState());
    let state = await probe();
    if (!state.installed) {
      setPhase('installing');
      setStatusText('Installing AI engine… (one-time, ~150 MB)');
      const answer = await calls.each(CommandClient.installOllama());
      setStatusText(installedText(answer));
    }
    state = await probe();
    if (!state.running) {
      setPhase('starting');
      setStatusText('Starting AI engine…');
      await calls.each(CommandClient.startOllama());
      let running = false;
      for (let round = 0; round < START_PROBE_ROUNDS && !running; round++) {
        await calls.each(wait(START_PROBE_INTERVAL_MS));
        running = (await probe()).running;
      }
      if (!running) throw new Error(ENGINE_DID_NOT_START);
    }
    state = await probe();
    if (state.hasModel) {
      setPhase('verifying');
      void verify();
      return;
    }
    setPhase('pulling');
    setStatusText(DOWNLOADING_MODEL);
    setPercent(0);
    // The answer only says whether a download started; the progress listener takes over.
    await calls.each(CommandClient.pullOllamaModel(MODEL_ID));
  };

  const runSetup = () => {
    setError(null);
    setPercent(0);
    steps().catch((reason: unknown) => {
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
    calls.each(probeSetupState()).then(
      (state) => {
        setRows(state);
        const ready = state.installed && state.running && state.hasModel;
        setPhase(ready ? 'done' : 'ready_to_install');
        setStatusText(ready ? EVERYTHING_READY : READY_TO_SET_UP);
      },
      () => {
        setPhase('ready_to_install');
        setStatusText(READY_TO_SET_UP);
      },
    );
  }, [calls]);

  return { phase, rows, statusText, percent, error, runSetup };
}
