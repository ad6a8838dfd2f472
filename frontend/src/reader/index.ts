// The chapter reader, and the highlight colours My Study shows too.
export { colorHex } from './highlightColors';
export { VerseDisplay } from './VerseDisplay';
