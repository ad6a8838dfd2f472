import type { RangedTarget } from './studyTypes';
import type { Box } from './toolbarPlacement';

/** Class of the element that holds exactly the verse's text inside its paragraph. */
export const VERSE_TEXT_CLASS = 'verse-text';

export interface VerseSelection {
  verseId: number;
  target: RangedTarget;
  /** Where the selected words lie, relative to the verse's block (the paragraph's positioned parent). */
  box: Box;
}

/** The UTF-16 position of a boundary point within `root`'s text, or null when the point lies outside it. */
function textOffset(root: Node, node: Node, offset: number): number | null {
  if (!root.contains(node)) return null;
  const before = document.createRange();
  before.setStart(root, 0);
  before.setEnd(node, offset);
  return before.toString().length;
}

const isWhiteSpace = (char: string) => /\s/.test(char);

/**
 * Turns the document's selection into a character range of one verse. The
 * offsets come from where the selection's range lies in the verse's text, so
 * a word that occurs twice is told apart by its place; a selection that
 * reaches beyond the verse's text (into the verse number, the note marker or
 * another verse) gives nothing. White space at both ends is left out.
 */
export function readVerseSelection(selection: Selection | null): VerseSelection | null {
  if (!selection || selection.rangeCount === 0 || selection.isCollapsed) return null;
  const range = selection.getRangeAt(0);
  const line = range.startContainer.parentElement?.closest<HTMLElement>('[data-verse-id]');
  if (!line) return null;
  const textRoot = line.querySelector(`.${VERSE_TEXT_CLASS}`);
  if (!textRoot) return null;

  let start = textOffset(textRoot, range.startContainer, range.startOffset);
  let end = textOffset(textRoot, range.endContainer, range.endOffset);
  if (start === null || end === null) return null;

  const verseText = line.getAttribute('data-verse-text') ?? '';
  end = Math.min(end, verseText.length);
  while (start < end && isWhiteSpace(verseText[start])) start++;
  while (end > start && isWhiteSpace(verseText[end - 1])) end--;
  if (start >= end) return null;

  const words = range.getBoundingClientRect();
  const block = (line.offsetParent ?? line).getBoundingClientRect();
  return {
    verseId: Number(line.getAttribute('data-verse-id')),
    target: { start, end, text: verseText.slice(start, end) },
    box: {
      top: words.top - block.top,
      bottom: words.bottom - block.top,
      left: words.left - block.left,
      right: words.right - block.left,
    },
  };
}

export function clearDocumentSelection(): void {
  window.getSelection()?.removeAllRanges();
}
