import { useCallback, useEffect, useState } from 'preact/hooks';
import { CommandClient } from '../api/commands';
import { errorText } from '../api/errorText';
import { useCommandCalls } from '../api/useCommandCalls';
import type { EnhancedVoicesStatus } from '../api/types';

export const PACKAGES_NEEDED =
  'Install them with \u201csudo apt-get install python3-venv python3-pip\u201d, then click \u201cSet Up\u201d again.';
export const VOICES_READY = 'Enhanced voices are ready.';
export const SETTING_UP =
  'Setting up enhanced voices\u2026 progress shows in the banner above. This downloads ~220\u202fMB and needs internet.';

/**
 * The settings view's block about the enhanced voices: whether they are
 * active, and otherwise the one button that installs what they need (first
 * the Python packages, then the voice engine, whose progress the page's
 * banner shows).
 */
export function EnhancedVoicesSetup() {
  const [voiceStatus, setVoiceStatus] = useState<EnhancedVoicesStatus | null>(null);
  const [busy, setBusy] = useState(false);
  const [noteText, setNoteText] = useState<string | null>(null);
  const calls = useCommandCalls();

  const refreshStatus = useCallback(
    () =>
      CommandClient.enhancedVoicesStatus().then(
        (status) => calls.whileMounted(() => setVoiceStatus(status)),
        // The last known status stays.
        () => undefined,
      ),
    [calls],
  );

  useEffect(() => {
    void refreshStatus();
  }, [refreshStatus]);

  const act = async () => {
    setBusy(true);
    setNoteText(null);
    let note: string;
    try {
      if (voiceStatus?.clt_installed === false) {
        await CommandClient.installCommandLineTools();
        note = PACKAGES_NEEDED;
      } else {
        const answer = await CommandClient.setupEnhancedVoices();
        note = answer?.status === 'already_ready' ? VOICES_READY : SETTING_UP;
      }
    } catch (error) {
      note = errorText(error);
    }
    calls.whileMounted(() => {
      setNoteText(note);
      setBusy(false);
      void refreshStatus();
    });
  };

  if (!voiceStatus) return null;
  if (voiceStatus.server_running || voiceStatus.venv_ready) {
    return (
      <p class="settings-note">
        ✓ <strong>Enhanced neural voices</strong> are active. Read Aloud is using the high-quality Piper voices.
      </p>
    );
  }
  const toolsPresent = voiceStatus.clt_installed;
  return (
    <div class="tts-voices-setup">
      <p class="settings-note tts-voices-setup-intro">
        {'Read Aloud works now using the system voice. For higher-quality'}
        <strong>{' neural voices'}</strong>
        {', set up the optional enhanced engine'}
        {toolsPresent
          ? ' (one-time ~220\u202fMB download, needs internet).'
          : '. This first needs the Python packages python3-venv and python3-pip.'}
      </p>
      <button type="button" class="settings-btn" disabled={busy} onClick={() => void act()}>
        {busy ? 'Working\u2026' : toolsPresent ? 'Set Up Enhanced Voices' : 'Install Python Packages'}
      </button>
      {noteText && <p class="settings-note tts-voices-setup-result">{noteText}</p>}
    </div>
  );
}
