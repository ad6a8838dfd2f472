import type { ComponentChildren } from 'preact';
import type { ReaderHighlight } from './studyTypes';

const isRanged = (h: ReaderHighlight) => h.start_offset != null && h.end_offset != null;
const colorClass = (color: string) => `verse-highlighted-${color}`;
const clamp = (value: number, length: number) => Math.min(Math.max(value, 0), length);

/**
 * The verse text with its highlights drawn. Offsets are UTF-16 units, as the
 * selection measures them. Each character is shown exactly once: where ranges
 * overlap the earlier-starting one keeps the overlap, and offsets outside the
 * text are cut to it. A whole-verse highlight wraps everything.
 */
export function renderHighlightedText(text: string, highlights: readonly ReaderHighlight[]): ComponentChildren {
  // Array.prototype.sort is stable, so equal starts keep their list order.
  const ranged = highlights.filter(isRanged).sort((a, b) => a.start_offset! - b.start_offset!);
  const whole = highlights.find((h) => h.start_offset == null);

  if (ranged.length === 0) {
    return whole ? <span class={colorClass(whole.color)}>{text}</span> : text;
  }

  const parts: ComponentChildren[] = [];
  let cursor = 0;
  for (const highlight of ranged) {
    const start = clamp(highlight.start_offset!, text.length);
    const end = clamp(highlight.end_offset!, text.length);
    if (start > cursor) {
      parts.push(<span key={`plain-${cursor}`}>{text.slice(cursor, start)}</span>);
      cursor = start;
    }
    if (end > cursor) {
      parts.push(
        <span key={`mark-${cursor}`} class={`verse-highlight-inline ${colorClass(highlight.color)}`}>
          {text.slice(cursor, end)}
        </span>,
      );
      cursor = end;
    }
  }
  if (cursor < text.length) parts.push(<span key={`plain-${cursor}`}>{text.slice(cursor)}</span>);

  return whole ? <span class={colorClass(whole.color)}>{parts}</span> : parts;
}
