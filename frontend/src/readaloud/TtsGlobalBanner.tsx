import type { TtsBanner } from './useTtsBanner';

/** The bar's fill: the event's percent, kept inside the bar. */
const fillWidth = (percent: number) => `${Math.min(100, Math.max(0, Number(percent) || 0))}%`;

/** Progress of the enhanced-voice set-up, shown across the window whichever view is open. */
export function TtsGlobalBanner({ banner }: { banner: TtsBanner }) {
  const { message, percent } = banner;
  return (
    <div class="tts-global-banner" role="status">
      <div class="tts-global-banner-text">
        <span class="tts-global-banner-icon" aria-hidden="true">
          ♫
        </span>
        <span class="tts-global-banner-message">{message}</span>
        {percent > 0 && percent < 100 && <span class="tts-global-banner-pct">{percent}%</span>}
      </div>
      <div class="tts-global-banner-bar">
        <div class="tts-global-banner-fill" style={{ width: fillWidth(percent) }} />
      </div>
    </div>
  );
}
