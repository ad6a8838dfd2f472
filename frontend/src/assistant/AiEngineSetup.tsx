import { useEffect, useState } from 'preact/hooks';
import { CommandClient } from '../api/commands';
import { errorText } from '../api/errorText';
import { useCommandCalls } from '../api/useCommandCalls';
import {
  DOWNLOADING_MODEL,
  ENGINE_DID_NOT_START,
  installedText,
  MODEL_ID,
  MODEL_NAME,
  MODEL_SIZE,
  probeAiEngine,
  wait,
  type EngineStatusKind,
} from './engine';
import { usePullProgress } from './usePullProgress';

interface Props {
  status: EngineStatusKind;
  onReady: () => void;
}

const START_PROBE_ROUNDS = 15;
const START_PROBE_INTERVAL_MS = 1000;

/**
 * What the assistant shows while the engine is not ready: what is missing and
 * the one step that fixes it. Every step waits through `calls.each`, so it
 * stops quietly at its next wait once the set-up is gone.
 */
export function AiEngineSetup({ status, onReady }: Props) {
  const calls = useCommandCalls();
  const [shown, setShown] = useState<EngineStatusKind>(status);
  const [busy, setBusy] = useState(false);
  const [statusText, setStatusText] = useState('');
  const [percent, setPercent] = useState(0);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => setShown(status), [status]);

  const fail = (reason: unknown) => {
    setBusy(false);
    setError(errorText(reason));
  };

  const download = async () => {
    setStatusText(DOWNLOADING_MODEL);
    setPercent(0);
    // The answer only says whether a download started; its progress comes as events.
    await calls.each(CommandClient.pullOllamaModel(MODEL_ID));
  };

  const start = async () => {
    setStatusText('Starting AI engine…');
    await calls.each(CommandClient.startOllama());
    for (let round = 0; round < START_PROBE_ROUNDS; round++) {
      await calls.each(wait(START_PROBE_INTERVAL_MS));
      const probed = await calls.each(probeAiEngine());
      if (probed.kind === 'ready') {
        setBusy(false);
        onReady();
        return;
      }
      if (probed.kind === 'running_no_model') {
        setShown('running_no_model');
        await download();
        return;
      }
    }
    setBusy(false);
    setError(ENGINE_DID_NOT_START);
  };

  const press = (step: () => Promise<void>) => () => {
    setError(null);
    setBusy(true);
    step().catch(fail);
  };

  const install = async () => {
    setStatusText('Installing AI engine…');
    const answer = await calls.each(CommandClient.installOllama());
    setStatusText(installedText(answer));
    await start();
  };

  usePullProgress({
    setPercent,
    setStatusText,
    onSuccess() {
      void calls.each(probeAiEngine()).then((probed) => {
        setBusy(false);
        if (probed.kind === 'ready') onReady();
        else setShown(probed.kind);
      });
    },
    onError(text) {
      setBusy(false);
      setError(text);
    },
  });

  return (
    <div class="ai-status">
      <SetupBlock shown={shown} busy={busy} onInstall={press(install)} onStart={press(start)} onDownload={press(download)} />
      {busy && (
        <div class="ai-setup-progress">
          <p class="ai-setup-progress-text">{statusText}</p>
          {percent > 0 && (
            <>
              <div class="ai-setup-progress-label">
                <span>Downloading</span>
                <span>{percent}%</span>
              </div>
              <div class="ai-setup-progress-track">
                <div class="ai-setup-progress-fill" style={{ width: `${Math.min(percent, 100)}%` }} />
              </div>
            </>
          )}
        </div>
      )}
      {error !== null && <div class="ai-setup-error">{error}</div>}
    </div>
  );
}

interface BlockProps {
  shown: EngineStatusKind;
  busy: boolean;
  onInstall: () => void;
  onStart: () => void;
  onDownload: () => void;
}

function SetupBlock({ shown, busy, onInstall, onStart, onDownload }: BlockProps) {
  switch (shown) {
    case 'checking':
      return <p class="ai-setup-text">Checking AI engine status…</p>;
    case 'not_installed':
      return (
        <>
          <p class="ai-setup-text">AI features require a local AI engine and the Mistral 7B model.</p>
          <button type="button" class="ai-setup-primary-btn" disabled={busy} onClick={onInstall}>
            {busy ? 'Working…' : `Install AI Engine + ${MODEL_NAME}`}
          </button>
          <p class="ai-setup-note">
            Installs the AI engine and downloads {MODEL_NAME} ({MODEL_SIZE}).
          </p>
        </>
      );
    case 'installed_not_running':
      return (
        <>
          <p class="ai-setup-text">The AI engine is installed but not running.</p>
          <button type="button" class="ai-setup-primary-btn" disabled={busy} onClick={onStart}>
            {busy ? 'Starting…' : 'Start AI Engine'}
          </button>
        </>
      );
    case 'running_no_model':
      return (
        <>
          <p class="ai-setup-text">
            The AI engine is running but the <strong>{MODEL_NAME}</strong> model isn’t downloaded yet.
          </p>
          <button type="button" class="ai-setup-primary-btn" disabled={busy} onClick={onDownload}>
            {busy ? 'Downloading…' : `Download ${MODEL_NAME} (${MODEL_SIZE})`}
          </button>
          <p class="ai-setup-note">One-time download. Works offline after.</p>
        </>
      );
    case 'ready':
      return null;
  }
}
