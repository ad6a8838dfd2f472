// Read-aloud: the reader's player, the enhanced-voice set-up and its page-wide progress banner.
export { EnhancedVoicesSetup } from './EnhancedVoicesSetup';
export { ReadAloud } from './ReadAloud';
export { TtsGlobalBanner } from './TtsGlobalBanner';
export { useTtsBanner } from './useTtsBanner';
