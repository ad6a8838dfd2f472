import { useLayoutEffect, useRef } from 'preact/hooks';
import { BrainIcon, OpenBookIcon } from '../icons/icons';
import { MODEL_NAME, MODEL_SIZE } from '../assistant';
import { useDialogFocus } from '../ui/useDialogFocus';
import { useFirstRunSetup, type SetupPhase } from './useFirstRunSetup';

interface Props {
  onComplete: () => void;
}

const busyPhases = new Set<SetupPhase>(['installing', 'starting', 'pulling']);
const workingPhases = new Set<SetupPhase>(['checking', 'installing', 'starting', 'pulling', 'verifying']);

function Row({ ok, title, yes, no }: { ok: boolean; title: string; yes: string; no: string }) {
  return (
    <div class="first-run-row">
      <span class={ok ? 'first-run-check ok' : 'first-run-check'}>{ok ? '✓' : '○'}</span>
      <div class="first-run-row-text">
        <strong>{title}</strong>
        <small>{ok ? yes : no}</small>
      </div>
    </div>
  );
}

/**
 * The one-time greeting after the tutorial that offers to make the AI
 * features ready. Leaving it in any way completes it for good; work already
 * handed to the program (a model download) goes on.
 */
export function FirstRunSetup({ onComplete }: Props) {
  const { phase, rows, statusText, percent, error, runSetup } = useFirstRunSetup();
  const card = useRef<HTMLDivElement>(null);
  useDialogFocus(card);

  // A step swaps or switches off the pressed button ("Working…"): the
  // keyboard moves on to the first button that can be pressed now instead
  // of falling to the page's body. Checked after every render, since a step
  // can disable and enable a button again before effects of one phase run.
  useLayoutEffect(() => {
    const focused = document.activeElement;
    const lost = !focused || focused === document.body || (focused instanceof HTMLButtonElement && focused.disabled);
    if (lost) card.current?.querySelector<HTMLButtonElement>('.first-run-actions button:not(:disabled)')?.focus();
  });

  return (
    <div class="first-run-overlay">
      <div
        ref={card}
        class="first-run-card ornamental-card"
        role="dialog"
        aria-modal="true"
        aria-labelledby="first-run-title"
        tabIndex={-1}
      >
        <div class="first-run-header">
          <OpenBookIcon size={48} />
          <h1 id="first-run-title">Welcome to Lectaria</h1>
          <p class="first-run-subtitle">
            A complete offline scripture study companion. Let’s get the AI features ready.
          </p>
        </div>
        <div class="first-run-body">
          <Row ok={rows.installed} title="AI Engine" yes="Installed" no="Will be installed (~150 MB)" />
          <Row ok={rows.running} title="Engine Running" yes="Running in background" no="Will be started automatically" />
          <Row ok={rows.hasModel} title={`${MODEL_NAME} Model`} yes="Downloaded" no={`Will be downloaded (${MODEL_SIZE})`} />
        </div>
        <div class="first-run-status">
          <p class="first-run-status-msg" role="status">
            <BrainIcon size={16} /> {statusText}
          </p>
          {busyPhases.has(phase) && (
            <div class="first-run-progress">
              <span class="first-run-progress-pct">{percent}%</span>
              <div class="first-run-progress-bar" style={{ width: `${Math.min(Math.max(percent, 0), 100)}%` }} />
            </div>
          )}
          {error !== null && <p class="first-run-error">{error}</p>}
        </div>
        <div class="first-run-actions">
          <Buttons phase={phase} onSetUp={runSetup} onComplete={onComplete} />
        </div>
        <p class="first-run-footnote">
          <strong>Everything except AI works right now</strong> — reading, search, highlights, notes, hymns, and Read
          Aloud need no setup. The optional AI features (Scripture Assistant, My Journey, Verse Explain, Translation) run a
          local Mistral 7B engine — a <strong>one-time {MODEL_SIZE} download that needs internet</strong>. You can skip and
          set it up anytime from the Scripture Assistant panel.
        </p>
      </div>
    </div>
  );
}

function Buttons({ phase, onSetUp, onComplete }: { phase: SetupPhase; onSetUp: () => void; onComplete: () => void }) {
  if (phase === 'done') {
    return (
      <button type="button" class="first-run-btn first-run-btn-primary" onClick={onComplete}>
        Begin Scripture Study
      </button>
    );
  }
  if (workingPhases.has(phase)) {
    return (
      <>
        <button type="button" class="first-run-btn first-run-btn-primary" disabled>
          Working…
        </button>
        <button type="button" class="first-run-btn first-run-btn-ghost" onClick={onComplete}>
          Continue in Background
        </button>
      </>
    );
  }
  return (
    <>
      <button type="button" class="first-run-btn first-run-btn-primary" onClick={onSetUp}>
        {phase === 'error' ? 'Try Again' : 'Set Up AI Features'}
      </button>
      <button type="button" class="first-run-btn first-run-btn-ghost" onClick={onComplete}>
        Skip for Now
      </button>
    </>
  );
}
