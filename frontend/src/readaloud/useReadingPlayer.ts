import type { RefObject } from 'preact';
import { useEffect, useRef, useState } from 'preact/hooks';
import { CommandClient } from '../api/commands';
import { errorText } from '../api/errorText';
import { useCommandCalls, type CommandCalls } from '../api/useCommandCalls';
import type { ReadingState, VerseRecord } from '../api/types';
import { useEvent } from '../api/events';
import { showToast } from '../ui/toast';
import { READING_SPEED, storedNumberOrDefault } from '../shared/storedNumbers';

const READING_POLL_MS = 1000;

const READING_FAILED = 'Read aloud could not start: ';

/** What the player bar shows of a reading. */
export interface PlayerFlags {
  isPlaying: boolean;
  isPaused: boolean;
  /** The bar is shown (and the reader's inline controls are not). */
  playerOpen: boolean;
  /** The reading was asked for and the program has not answered yet. */
  isPreparing: boolean;
}

const CLOSED: PlayerFlags = { isPlaying: false, isPaused: false, playerOpen: false, isPreparing: false };

type PollTimer = RefObject<ReturnType<typeof setInterval> | null>;

function stopPoll(pollTimer: PollTimer) {
  if (pollTimer.current !== null) clearInterval(pollTimer.current);
  pollTimer.current = null;
}

/** Ends the page's side of a reading (its poll, its late answers) and asks the program to stop it. */
function endReading(calls: CommandCalls, pollTimer: PollTimer) {
  calls.drop();
  stopPoll(pollTimer);
  CommandClient.stopReading().catch(() => undefined);
}

/**
 * One reading of the open chapter: starting it, steering it and following it
 * until it ends. The flags shown are always the program's own: after each
 * command the page asks `is_reading`, and a 1-second poll notices a reading
 * that ended by itself.
 *
 * The answers of starting and steering form one lane: a close or a chapter
 * change drops the one in flight, and so does a newer start or button.
 */
export function useReadingPlayer(verses: VerseRecord[], bookTitle: string, chapterNumber: number, voice: string) {
  const [flags, setFlags] = useState<PlayerFlags>(CLOSED);
  const [currentIndex, setCurrentIndex] = useState(0);
  const [verseCount, setVerseCount] = useState(0);
  const pollTimer = useRef<ReturnType<typeof setInterval> | null>(null);
  const calls = useCommandCalls();

  useEvent('tts-verse-playing', ({ verseIndex, totalVerses }) => {
    if (verseIndex != null) setCurrentIndex(verseIndex);
    if (totalVerses != null) setVerseCount(totalVerses);
  });

  // Another chapter ends the reading, and so does leaving the reader.
  useEffect(() => {
    endReading(calls, pollTimer);
    setFlags(CLOSED);
  }, [calls, bookTitle, chapterNumber]);
  useEffect(() => () => endReading(calls, pollTimer), [calls]);

  /** Shows what the program reports; a reading that is over closes the bar. */
  const showReadingState = (state: ReadingState) => {
    if (!state.playing && !state.paused) {
      stopPoll(pollTimer);
      setFlags(CLOSED);
      return;
    }
    setFlags((shown) => ({ ...shown, isPlaying: state.playing === true, isPaused: state.paused === true }));
  };

  /** Without an answer nothing is known to play: the bar stays, offering Play. */
  const showUnknownState = () => setFlags((shown) => ({ ...shown, isPlaying: false, isPaused: false }));

  const startPoll = () => {
    stopPoll(pollTimer);
    const timer = setInterval(() => {
      CommandClient.isReading().then(
        (state) => {
          if (pollTimer.current === timer) showReadingState(state);
        },
        () => {
          if (pollTimer.current !== timer) return;
          showUnknownState();
          stopPoll(pollTimer);
        },
      );
    }, READING_POLL_MS);
    pollTimer.current = timer;
  };

  const play = async () => {
    if (verses.length === 0) return;
    setFlags((shown) => ({ ...shown, isPreparing: true, playerOpen: true }));
    // Until the new reading names its first verse, there is no verse to skip from.
    setCurrentIndex(0);
    setVerseCount(0);
    try {
      const stored = await calls.latest(CommandClient.getSetting(READING_SPEED.key));
      await calls.latest(CommandClient.readAloudVerses(verses, storedNumberOrDefault(READING_SPEED, stored), voice));
    } catch (error) {
      console.error('ReadAloud failed:', error);
      showToast(READING_FAILED + errorText(error), 'error');
      setFlags((shown) => ({ ...shown, isPreparing: false, isPlaying: false, playerOpen: false }));
      return;
    }
    setFlags((shown) => ({ ...shown, isPlaying: true, isPaused: false, isPreparing: false }));
    startPoll();
  };

  /** Sends one steering command (its failure is not shown) and then shows where the reading really is. */
  const steer = async (command: () => Promise<unknown>) => {
    await calls.latest(command().catch(() => undefined));
    const state = await calls.latest(CommandClient.isReading().catch(() => null));
    if (state) showReadingState(state);
    else showUnknownState();
  };

  return {
    ...flags,
    currentIndex,
    verseCount,
    play,
    previous: () => steer(() => CommandClient.skipVerse(Math.max(0, currentIndex - 1))),
    next: () => steer(() => CommandClient.skipVerse(Math.min(verseCount - 1, currentIndex + 1))),
    pause: () => steer(CommandClient.pauseReading),
    resume: () => steer(CommandClient.resumeReading),
    close() {
      endReading(calls, pollTimer);
      setFlags(CLOSED);
    },
  };
}
