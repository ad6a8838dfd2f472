import { useEffect, useRef, useState } from 'preact/hooks';
import { CommandClient } from '../api/commands';
import { errorText } from '../api/errorText';
import type { ReadingState, VerseRecord } from '../api/types';
import { useEvent } from '../api/events';
import { showToast } from '../app/toast';
import { READING_SPEED, storedNumberOrDefault } from '../settings/storedNumbers';

const READING_POLL_MS = 1000;

export const READING_FAILED = 'Read aloud could not start: ';

/**
 * One reading of the open chapter: starting it, steering it and following it
 * until it ends. The flags shown are always the program's own: after each
 * command the page asks `is_reading`, and a 1-second poll notices a reading
 * that ended by itself.
 *
 * Every start, close and chapter change begins a new session; answers that
 * belong to an older session change nothing.
 */
export function useReadingPlayer(verses: VerseRecord[], bookTitle: string, chapterNumber: number, voice: string) {
  const [isPlaying, setIsPlaying] = useState(false);
  const [isPaused, setIsPaused] = useState(false);
  const [playerOpen, setPlayerOpen] = useState(false);
  const [isPreparing, setIsPreparing] = useState(false);
  const [currentIndex, setCurrentIndex] = useState(0);
  const [verseCount, setVerseCount] = useState(0);
  const pollTimer = useRef<ReturnType<typeof setInterval> | null>(null);
  const session = useRef(0);

  useEvent('tts-verse-playing', ({ verseIndex, totalVerses }) => {
    if (verseIndex != null) setCurrentIndex(verseIndex);
    if (totalVerses != null) setVerseCount(totalVerses);
  });

  const stopPoll = () => {
    if (pollTimer.current !== null) clearInterval(pollTimer.current);
    pollTimer.current = null;
  };

  const resetFlags = () => {
    setIsPlaying(false);
    setIsPaused(false);
    setPlayerOpen(false);
    setIsPreparing(false);
  };

  /** Ends the page's side of a reading and asks the program to stop it. */
  const stop = () => {
    session.current += 1;
    stopPoll();
    CommandClient.stopReading().catch(() => undefined);
  };

  /** Shows what the program reports; a reading that is over closes the bar. */
  const showReadingState = (state: ReadingState) => {
    if (!state.playing && !state.paused) {
      resetFlags();
      stopPoll();
      return;
    }
    setIsPlaying(state.playing === true);
    setIsPaused(state.paused === true);
  };

  /** Without an answer nothing is known to play: the bar stays, offering Play. */
  const showUnknownState = () => {
    setIsPlaying(false);
    setIsPaused(false);
  };

  const startPoll = () => {
    stopPoll();
    const timer = setInterval(() => {
      CommandClient.isReading().then(
        (state) => {
          if (pollTimer.current === timer) showReadingState(state);
        },
        () => {
          if (pollTimer.current !== timer) return;
          showUnknownState();
          stopPoll();
        },
      );
    }, READING_POLL_MS);
    pollTimer.current = timer;
  };

  // Another chapter ends the reading, and so does leaving the reader.
  useEffect(() => {
    stop();
    resetFlags();
  }, [bookTitle, chapterNumber]);
  useEffect(() => stop, []);

  const play = async () => {
    if (verses.length === 0) return;
    session.current += 1;
    const current = session.current;
    setIsPreparing(true);
    setPlayerOpen(true);
    try {
      const rate = storedNumberOrDefault(READING_SPEED, await CommandClient.getSetting(READING_SPEED.key));
      await CommandClient.readAloudVerses(verses, rate, voice);
    } catch (error) {
      if (session.current !== current) return;
      console.error('ReadAloud failed:', error);
      showToast(READING_FAILED + errorText(error), 'error');
      setIsPreparing(false);
      setIsPlaying(false);
      setPlayerOpen(false);
      return;
    }
    if (session.current !== current) return;
    setIsPlaying(true);
    setIsPaused(false);
    setIsPreparing(false);
    startPoll();
  };

  /** Sends one steering command (its failure is not shown) and then shows where the reading really is. */
  const steer = async (command: () => Promise<unknown>) => {
    const current = session.current;
    await command().catch(() => undefined);
    let state: ReadingState | null = null;
    try {
      state = await CommandClient.isReading();
    } catch {
      state = null;
    }
    if (session.current !== current) return;
    if (state) showReadingState(state);
    else showUnknownState();
  };

  return {
    isPlaying,
    isPaused,
    playerOpen,
    isPreparing,
    currentIndex,
    verseCount,
    play,
    previous: () => steer(() => CommandClient.skipVerse(Math.max(0, currentIndex - 1))),
    next: () => steer(() => CommandClient.skipVerse(Math.min(verseCount - 1, currentIndex + 1))),
    pause: () => steer(CommandClient.pauseReading),
    resume: () => steer(CommandClient.resumeReading),
    close() {
      stop();
      resetFlags();
    },
  };
}
