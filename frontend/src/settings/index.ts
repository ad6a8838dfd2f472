export { SettingsPanel } from './SettingsPanel';
export { applyStoredVerseSize } from './verseSize';
