import type { ComponentChildren, RefObject } from 'preact';
import { useLayoutEffect, useRef } from 'preact/hooks';
import { PauseIcon, PlayIcon, SkipBackIcon, SkipForwardIcon, SpeakerIcon, StopIcon } from '../icons/icons';
import { useResized } from '../ui/useResized';
import type { useReadingPlayer } from './useReadingPlayer';

type Player = ReturnType<typeof useReadingPlayer>;

interface Props {
  title: string;
  player: Player;
  /** Set when the bar goes while keyboard focus is inside it, so the focus can be handed back. */
  focusLeftWithBar: RefObject<boolean>;
}

function statusText({ isPreparing, isPlaying, isPaused }: Player): string {
  if (isPreparing) return 'Preparing audio...';
  if (isPlaying) return 'Playing';
  if (isPaused) return 'Paused';
  return 'Ready';
}

interface IconButtonProps {
  className: string;
  /** Tooltip and accessible name: the button shows only its icon. */
  label: string;
  disabled?: boolean;
  onClick: () => void;
  children: ComponentChildren;
}

function IconButton(props: IconButtonProps) {
  return (
    <button
      type="button"
      class={props.className}
      title={props.label}
      aria-label={props.label}
      disabled={props.disabled}
      onClick={props.onClick}
    >
      {props.children}
    </button>
  );
}

function MainControl({ player }: { player: Player }) {
  if (player.isPreparing) {
    return (
      <span class="tts-player-main tts-player-main-waiting" aria-hidden="true">
        <SpeakerIcon size={18} className="playing" />
      </span>
    );
  }
  if (player.isPlaying) {
    return (
      <IconButton className="tts-player-main" label="Pause" onClick={() => void player.pause()}>
        <PauseIcon size={18} />
      </IconButton>
    );
  }
  if (player.isPaused) {
    return (
      <IconButton className="tts-player-main" label="Resume" onClick={() => void player.resume()}>
        <PlayIcon size={18} />
      </IconButton>
    );
  }
  return (
    <IconButton className="tts-player-main" label="Play" onClick={() => void player.play()}>
      <PlayIcon size={18} />
    </IconButton>
  );
}

/** The style sheet's room under the body for the bar (readaloud.css, toast.css). */
const BAR_HEIGHT = '--player-bar-height';

const focusIsNowhere = () => document.activeElement === document.body || document.activeElement === null;

/** The bar along the bottom of the window while a reading is open. */
export function PlayerBar({ title, player, focusLeftWithBar }: Props) {
  const bar = useRef<HTMLDivElement>(null);
  const { isPreparing, isPlaying, isPaused, currentIndex, verseCount } = player;

  // Opened from the reader's play button, which is gone now: focus moves into the bar.
  // Leaving, it tells whether it takes the focus with it: a layout effect's
  // clean-up runs while the bar's elements are still in place.
  useLayoutEffect(() => {
    if (focusIsNowhere()) bar.current?.focus({ preventScroll: true });
    const current = bar.current;
    return () => {
      if (current?.contains(document.activeElement)) focusLeftWithBar.current = true;
    };
  }, [focusLeftWithBar]);

  // The page keeps the bar's own height free under the body and the toasts.
  useResized(bar, (shown) =>
    document.documentElement.style.setProperty(BAR_HEIGHT, `${shown.offsetHeight}px`),
  );
  useLayoutEffect(() => () => document.documentElement.style.removeProperty(BAR_HEIGHT), []);

  // The focus the bar holds for itself goes to the main control once it is a
  // button (Pause, after preparing), so the next Enter pauses rather than closes.
  useLayoutEffect(() => {
    if (focusIsNowhere() || document.activeElement === bar.current) {
      bar.current?.querySelector<HTMLButtonElement>('button.tts-player-main')?.focus({ preventScroll: true });
    }
  }, [isPreparing, isPlaying, isPaused]);

  return (
    <div class="tts-player" ref={bar} role="region" aria-label="Read aloud" tabIndex={-1}>
      <div class="tts-player-inner">
        <div class="tts-player-info">
          <span class="tts-player-title">{title}</span>
          <span class="tts-player-verse" aria-live="polite">
            {statusText(player)}
          </span>
        </div>
        <div class="tts-player-controls">
          <IconButton
            className="tts-player-skip"
            label="Previous verse"
            disabled={isPreparing || currentIndex <= 0}
            onClick={() => void player.previous()}
          >
            <SkipBackIcon size={16} />
          </IconButton>
          <MainControl player={player} />
          <IconButton
            className="tts-player-skip"
            label="Next verse"
            disabled={isPreparing || currentIndex >= verseCount - 1}
            onClick={() => void player.next()}
          >
            <SkipForwardIcon size={16} />
          </IconButton>
        </div>
        <div class="tts-player-right">
          <button
            type="button"
            class="tts-player-close"
            title="Close"
            aria-label="Close"
            onClick={player.close}
          >
            <StopIcon size={14} />
          </button>
        </div>
      </div>
    </div>
  );
}
