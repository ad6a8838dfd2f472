import { useEffect, useRef, useState } from 'preact/hooks';
import { useEvent } from '../api/events';

export interface TtsBanner {
  message: string;
  percent: number;
}

const HIDE_AFTER_COMPLETE_MS = 3000;
const HIDE_AFTER_ERROR_MS = 10000;

/**
 * Follows the enhanced-voice set-up through its progress events. The state
 * lives at the page root so the progress stays visible whichever view is open;
 * each event replaces the banner and cancels a pending hide.
 */
export function useTtsBanner(): TtsBanner | null {
  const [ttsBanner, setTtsBanner] = useState<TtsBanner | null>(null);
  const bannerHideTimer = useRef<ReturnType<typeof setTimeout> | null>(null);

  const cancelHide = () => {
    if (bannerHideTimer.current !== null) clearTimeout(bannerHideTimer.current);
    bannerHideTimer.current = null;
  };
  const hideAfter = (ms: number) => {
    bannerHideTimer.current = setTimeout(() => {
      bannerHideTimer.current = null;
      setTtsBanner(null);
    }, ms);
  };

  useEffect(() => cancelHide, []);

  useEvent('tts-setup-progress', ({ stage, message, percent }) => {
    cancelHide();
    if (stage === 'complete') {
      setTtsBanner({ message, percent: 100 });
      hideAfter(HIDE_AFTER_COMPLETE_MS);
    } else if (stage === 'error') {
      setTtsBanner({ message, percent: 0 });
      hideAfter(HIDE_AFTER_ERROR_MS);
    } else {
      setTtsBanner({ message, percent: percent ?? 0 });
    }
  });

  return ttsBanner;
}
