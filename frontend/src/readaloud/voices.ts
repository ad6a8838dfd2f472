import type { VoiceRecord } from '../api/types';

/** The voice server's own voice, chosen until the stored one is known. */
export const DEFAULT_VOICE = 'en_US-lessac-high';

/** What a voice entry is chosen by, and what the selector shows for it. */
export const voiceValue = (voice: VoiceRecord) => voice.voice_id || voice.name;
export const voiceLabel = (voice: VoiceRecord) => voice.description || voice.name;

/**
 * The chosen voice may be none of the listed ones (the default voice of the
 * voice server while the system voices are listed, or a stored voice that is
 * gone); the selector still shows what is chosen rather than a blank.
 */
export const unlistedVoiceLabel = (voice: string) => (voice === DEFAULT_VOICE ? 'Default voice' : voice);
