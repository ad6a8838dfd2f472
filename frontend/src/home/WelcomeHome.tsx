import { useEffect, useState } from 'preact/hooks';
import { CommandClient } from '../api/commands';
import { useCommandCalls } from '../api/useCommandCalls';
import type { ReadingProgressRecord, VerseRecord } from '../api/types';
import { OpenBookIcon } from '../icons/icons';

interface Props {
  onNavigate: (bookTitle: string, chapter: number, verse: number | null) => void;
}

/** The home page: continue reading, the verse of the day and a closing quotation. */
export function WelcomeHome({ onNavigate }: Props) {
  const [verseOfTheDay, setVerseOfTheDay] = useState<VerseRecord | null>(null);
  const [lastReading, setLastReading] = useState<ReadingProgressRecord | null>(null);
  const calls = useCommandCalls();

  // Both cards are read afresh on every mount; a failure just hides its card.
  useEffect(() => {
    const load = async () => {
      try {
        setVerseOfTheDay(await calls.latest(CommandClient.dailyVerse()));
      } catch {
        // no verse of the day
      }
      try {
        const progress = await calls.latest(CommandClient.getReadingProgress());
        if (progress.length > 0) setLastReading(progress[0]);
      } catch {
        // no reading to resume
      }
    };
    void load();
  }, [calls]);

  const openVerseOfTheDay = () => {
    if (!verseOfTheDay) return;
    const { book_title, chapter_number, verse_number } = verseOfTheDay;
    if (typeof book_title === 'string' && book_title !== '' && chapter_number) {
      onNavigate(book_title, chapter_number, verse_number);
    }
  };

  return (
    <div class="content-area">
      <div class="welcome-home">
        <h1 class="welcome-title">Scripture Study</h1>
        {lastReading && (
          <button
            type="button"
            class="home-card home-resume"
            onClick={() => onNavigate(lastReading.book_title, lastReading.chapter, lastReading.last_verse)}
          >
            <span class="home-card-label">Continue reading</span>
            <span class="home-card-ref">
              <OpenBookIcon size={15} /> {lastReading.book_title} {lastReading.chapter}
            </span>
          </button>
        )}
        {verseOfTheDay && (
          <button type="button" class="home-card home-votd" onClick={openVerseOfTheDay}>
            <span class="home-card-label">Verse of the day</span>
            <span class="home-votd-text">{verseOfTheDay.text}</span>
            <span class="home-card-ref">{verseOfTheDay.reference ?? ''}</span>
          </button>
        )}
        <p class="welcome-text">
          “For the word of God is quick, and powerful, and sharper than any two-edged sword.”
        </p>
      </div>
    </div>
  );
}
