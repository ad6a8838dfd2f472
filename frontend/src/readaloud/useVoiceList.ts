import { useEffect, useState } from 'preact/hooks';
import { CommandClient } from '../api/commands';
import type { VoiceRecord } from '../api/types';
import { DEFAULT_VOICE } from './voices';

/** The voice server may still be starting when the reader opens: the list is asked for again meanwhile. */
const RETRIES = 20;
const RETRY_DELAY_MS = 3000;

/**
 * The voices to choose from and the chosen one (the stored "ttsVoice" once the
 * list has arrived). An empty list or a failed call counts as no answer yet.
 */
export function useVoiceList() {
  const [voices, setVoices] = useState<VoiceRecord[]>([]);
  const [selectedVoice, setSelectedVoice] = useState(DEFAULT_VOICE);

  useEffect(() => {
    let ended = false;
    let retry: ReturnType<typeof setTimeout> | undefined;
    const attempt = async (retriesLeft: number) => {
      try {
        const [list, stored] = await Promise.all([CommandClient.listVoices(), CommandClient.getSetting('ttsVoice')]);
        if (ended) return;
        if (Array.isArray(list) && list.length > 0) {
          setVoices(list);
          if (typeof stored === 'string' && stored !== '') setSelectedVoice(stored);
          return;
        }
      } catch {
        // Counts as a failed attempt, like an empty list.
      }
      if (ended || retriesLeft === 0) return;
      retry = setTimeout(() => void attempt(retriesLeft - 1), RETRY_DELAY_MS);
    };
    void attempt(RETRIES);
    return () => {
      ended = true;
      clearTimeout(retry);
    };
  }, []);

  return { voices, selectedVoice, setSelectedVoice };
}
