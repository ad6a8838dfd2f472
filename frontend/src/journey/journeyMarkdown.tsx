import type { ComponentChildren, VNode } from 'preact';

// A run of two stars, at least one character that is not a star, and two stars.
const boldRun = /(\*\*[^*]+\*\*)/;
// Each marker with the white space after it; what follows is the element's text.
const heading4 = /^###\s+/;
const heading3 = /^##\s+/;
const heading1 = /^#\s+/;
const listItem = /^\s*[-*]\s+/;

/** A line's text with its bold runs; everything else stays literal text. */
function inline(text: string): ComponentChildren {
  return text.split(boldRun).map((piece, index) =>
    piece.length >= 4 && piece.startsWith('**') && piece.endsWith('**') ? (
      <strong key={index}>{piece.slice(2, -2)}</strong>
    ) : (
      piece
    ),
  );
}

/**
 * The journey's small markdown: headings, paragraphs, dash or star lists and
 * bold runs, built as elements. The text is the AI engine's, so it never
 * becomes markup: anything else in it shows as it is written.
 */
export function renderJourneyMarkdown(text: string): VNode[] {
  const out: VNode[] = [];
  let items: string[] = [];
  const closeList = () => {
    if (items.length === 0) return;
    out.push(
      <ul key={out.length} class="journey-md-list">
        {items.map((item, index) => (
          <li key={index}>{inline(item)}</li>
        ))}
      </ul>,
    );
    items = [];
  };

  for (const raw of text.split('\n')) {
    const line = raw.trimEnd();
    if (heading4.test(line)) {
      closeList();
      out.push(
        <h4 key={out.length} class="journey-md-h4">
          {inline(line.replace(heading4, ''))}
        </h4>,
      );
    } else if (heading3.test(line) || heading1.test(line)) {
      closeList();
      out.push(
        <h3 key={out.length} class="journey-md-h3">
          {inline(line.replace(heading3.test(line) ? heading3 : heading1, ''))}
        </h3>,
      );
    } else if (listItem.test(line)) {
      items.push(line.replace(listItem, ''));
    } else if (line.trim() === '') {
      closeList();
    } else {
      closeList();
      out.push(
        <p key={out.length} class="journey-md-p">
          {inline(line)}
        </p>,
      );
    }
  }
  closeList();
  return out;
}
