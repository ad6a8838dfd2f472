import { useEffect, useState } from 'preact/hooks';
import { CommandClient } from '../api/commands';
import type { VerseRecord } from '../api/types';

const READY_POLL_MS = 500;

/** The chapter as one text, as the voice server gets it ahead of a reading. */
export const joinedText = (verses: readonly VerseRecord[]) => verses.map((verse) => verse.text).join('. ');

/**
 * Has the voice server synthesize the chapter's opening for the chosen voice
 * ahead of time, and tells when that audio is there. Another chapter or voice
 * starts over.
 */
export function usePrefetch(verses: VerseRecord[], bookTitle: string, chapterNumber: number, voice: string): boolean {
  const [prefetchReady, setPrefetchReady] = useState(false);

  useEffect(() => {
    setPrefetchReady(false);
    if (verses.length === 0) return;
    let ended = false;
    CommandClient.prefetchAudio(joinedText(verses), voice).catch(() => undefined);
    const poll = setInterval(() => {
      CommandClient.isPrefetchReady().then(
        (ready) => {
          if (ended || ready !== true) return;
          ended = true;
          clearInterval(poll);
          setPrefetchReady(true);
        },
        // A failed question is asked again at the next tick.
        () => undefined,
      );
    }, READY_POLL_MS);
    return () => {
      ended = true;
      clearInterval(poll);
    };
  }, [bookTitle, chapterNumber, verses, voice]);

  return prefetchReady;
}
