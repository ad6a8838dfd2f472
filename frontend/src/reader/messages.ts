// Texts the reader's study tools show in toasts.
export const SAVE_FAILED = 'Failed to save. Please try again.';
export const HIGHLIGHT_SAVED = 'Highlight saved';
export const HIGHLIGHT_REMOVED = 'Highlight removed';
export const NOTE_SAVED = 'Note saved';
export const NOTE_UPDATED = 'Note updated';
export const NOTE_DELETED = 'Note deleted';
export const VERSE_COPIED = 'Verse copied';
export const SELECTION_COPIED = 'Selection copied';
export const COPY_FAILED = 'Could not copy to clipboard';
export const READY_TO_SHARE = 'Copied — ready to share';
export const TRANSLATION_NEEDS_ENGINE = 'Translation needs the AI engine. Set it up in the Scripture Assistant.';
export const TRANSLATION_FAILED = 'Translation failed. Please try again.';
