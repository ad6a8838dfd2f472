import { useEffect, useRef } from 'preact/hooks';
import type { VerseRecord } from '../api/types';
import { CommandClient } from '../api/commands';
import { ChoiceSelect } from '../ui/ChoiceSelect';
import { PlayIcon, SpeakerIcon } from '../icons/icons';
import { PlayerBar } from './PlayerBar';
import { usePrefetch } from './usePrefetch';
import { useReadingPlayer } from './useReadingPlayer';
import { useVoiceList } from './useVoiceList';
import { unlistedVoiceLabel, voiceLabel, voiceValue } from './voices';

export interface ReadAloudProps {
  verses: VerseRecord[];
  bookTitle: string;
  chapterNumber: number;
}

/**
 * Reads the open chapter aloud: a voice selector and a play button in the
 * reader's top row, and while a reading is open the player bar along the
 * bottom of the window.
 */
export function ReadAloud({ verses, bookTitle, chapterNumber }: ReadAloudProps) {
  const { voices, selectedVoice, setSelectedVoice } = useVoiceList();
  const prefetchReady = usePrefetch(verses, bookTitle, chapterNumber, selectedVoice);
  const player = useReadingPlayer(verses, bookTitle, chapterNumber, selectedVoice);
  const playButton = useRef<HTMLButtonElement>(null);
  const focusPlayButton = useRef(false);

  // The bar took the focus with it when it closed: the play button, back in its place, gets it.
  useEffect(() => {
    if (!player.playerOpen && focusPlayButton.current) playButton.current?.focus({ preventScroll: true });
    focusPlayButton.current = false;
  }, [player.playerOpen]);

  const chooseVoice = (id: string) => {
    setSelectedVoice(id);
    CommandClient.setSetting('ttsVoice', id).catch(() => undefined);
  };

  if (player.playerOpen) {
    return (
      <PlayerBar
        title={`${bookTitle} ${chapterNumber}`}
        player={player}
        focusLeftWithBar={focusPlayButton}
      />
    );
  }

  return (
    <div class="read-aloud-controls">
      <SpeakerIcon size={16} />
      {voices.length > 0 && (
        <ChoiceSelect class="voice-select" aria-label="Voice" value={selectedVoice} onChoose={chooseVoice}>
          {!voices.some((voice) => voiceValue(voice) === selectedVoice) && (
            <option value={selectedVoice}>{unlistedVoiceLabel(selectedVoice)}</option>
          )}
          {voices.map((voice) => (
            <option key={voiceValue(voice)} value={voiceValue(voice)}>
              {voiceLabel(voice)}
            </option>
          ))}
        </ChoiceSelect>
      )}
      <button
        type="button"
        ref={playButton}
        class="read-aloud-btn"
        disabled={verses.length === 0}
        title={prefetchReady ? 'Play (ready)' : 'Play (will prepare first)'}
        aria-label={prefetchReady ? 'Play (ready)' : 'Play (will prepare first)'}
        onClick={() => void player.play()}
      >
        <PlayIcon size={14} />
        {prefetchReady && <span class="read-aloud-ready-dot">●</span>}
      </button>
    </div>
  );
}
