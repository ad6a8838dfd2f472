import type { HighlightWithVerseRecord, NoteWithVerseRecord } from '../api/types';

/** The journey as it is shown and stored (as JSON, in this key order) under "journeyData". */
export interface JourneyRecord {
  response: string;
  highlightCount: number;
  noteCount: number;
  bookCount: number;
  topBooks: string;
  colorInsights: string;
  generatedAt: string;
}

export type JourneyHighlight = Pick<HighlightWithVerseRecord, 'book_title' | 'color' | 'reference' | 'highlighted_text'>;
export type JourneyNote = Pick<NoteWithVerseRecord, 'book_title' | 'reference' | 'text'>;

export const colorLabels: Record<string, string> = {
  gold: 'Key Doctrine',
  rose: 'Covenants & Promises',
  sky: 'Prophecy',
  sage: 'Commandments',
  lavender: 'Personal Inspiration',
};

export const GENERATION_FAILED =
  'Unable to generate your study journey. Please make sure the AI service is running and try again.';

const TOP_BOOKS = 5;
const SAMPLES = 10;

const textKeys = ['response', 'topBooks', 'colorInsights', 'generatedAt'] as const;
const countKeys = ['highlightCount', 'noteCount', 'bookCount'] as const;

/**
 * The stored journey, or null when the stored text is not one: not JSON, or
 * JSON of another shape. A journey is shown as stored, so anything that
 * could not be shown counts as no journey at all.
 */
export function parseStoredJourney(stored: unknown): JourneyRecord | null {
  if (typeof stored !== 'string' || stored === '') return null;
  let value: unknown;
  try {
    value = JSON.parse(stored);
  } catch {
    return null;
  }
  if (value === null || typeof value !== 'object' || Array.isArray(value)) return null;
  const record = value as Record<string, unknown>;
  if (!textKeys.every((key) => typeof record[key] === 'string')) return null;
  if (!countKeys.every((key) => typeof record[key] === 'number' && Number.isFinite(record[key]))) return null;
  return {
    response: record.response as string,
    highlightCount: record.highlightCount as number,
    noteCount: record.noteCount as number,
    bookCount: record.bookCount as number,
    topBooks: record.topBooks as string,
    colorInsights: record.colorInsights as string,
    generatedAt: record.generatedAt as string,
  };
}

/** Counts by key, in the order the keys were first met. */
function tally(keys: string[]): Map<string, number> {
  const counts = new Map<string, number>();
  for (const key of keys) counts.set(key, (counts.get(key) ?? 0) + 1);
  return counts;
}

/** Highest count first; the sort is stable, so ties keep the order first met. */
const byCount = (counts: Map<string, number>) => [...counts].sort((a, b) => b[1] - a[1]);

const sample = (label: string, text: string) => `[${label}]: ${text}`;

/** What the journey is built from: the figures, the sorted books and the samples for the prompt. */
export function summarizeStudy(highlights: JourneyHighlight[], notes: JourneyNote[]) {
  const books = byCount(tally([...highlights, ...notes].map((entry) => entry.book_title)));
  const colors = byCount(tally(highlights.map((entry) => entry.color)));
  return {
    highlightCount: highlights.length,
    noteCount: notes.length,
    bookCount: books.length,
    topBook: books.length > 0 ? books[0][0] : undefined,
    topBooks: books
      .slice(0, TOP_BOOKS)
      .map(([book, count]) => `${book} (${count})`)
      .join(', '),
    colorInsights: colors.map(([color, count]) => `${colorLabels[color] ?? color}: ${count}`).join(', '),
    sampleNotes: notes
      .slice(0, SAMPLES)
      .map((note) => sample(note.reference || note.book_title, note.text))
      .join('\n'),
    sampleHighlights: highlights
      .filter((entry) => !!entry.highlighted_text)
      .slice(0, SAMPLES)
      .map((entry) => sample(entry.reference || entry.book_title, entry.highlighted_text!))
      .join('\n'),
  };
}

export type StudySummary = ReturnType<typeof summarizeStudy>;

/** The question that asks the AI engine for the journey's fixed sections. */
export function journeyPrompt(summary: StudySummary): string {
  return [
    "You are a personal scripture study guide. Based on this person's study patterns, provide a warm, insightful assessment in these sections:\n\n",
    '## Your Study Summary\n',
    'A brief, encouraging summary of their study journey. Mention specific books and themes.\n\n',
    "## Themes You're Exploring\n",
    '3-5 themes they seem drawn to based on their highlights and notes.\n\n',
    '## Spiritual Growth Assessment\n',
    "Where they are in their study journey \u2014 what areas they're strong in, what they might explore next.\n\n",
    '## Recommended Reading Path\n',
    '5 specific scripture references to read next with brief explanations. Format as "Book Chapter:Verse".\n\n',
    '## Weekly Study Goal\n',
    'A gentle, achievable suggestion for the coming week.\n\n',
    'Study Data:\n',
    `- Highlights: ${summary.highlightCount}, Notes: ${summary.noteCount}\n`,
    `- Most studied: ${summary.topBooks}\n`,
    `- Focus areas: ${summary.colorInsights}\n`,
    summary.sampleNotes ? `\nSample notes:\n${summary.sampleNotes}` : '',
    '\n',
    summary.sampleHighlights ? `\nSample highlights:\n${summary.sampleHighlights}` : '',
    '\n\nBe encouraging, specific, and reverent.',
  ].join('');
}

const today = () => new Date().toLocaleDateString();

export function journeyRecord(summary: StudySummary, response: string): JourneyRecord {
  return {
    response,
    highlightCount: summary.highlightCount,
    noteCount: summary.noteCount,
    bookCount: summary.bookCount,
    topBooks: summary.topBooks,
    colorInsights: summary.colorInsights,
    generatedAt: today(),
  };
}

/** Shown, never stored, when the journey could not be generated. */
export function failedJourney(): JourneyRecord {
  return {
    response: GENERATION_FAILED,
    highlightCount: 0,
    noteCount: 0,
    bookCount: 0,
    topBooks: '',
    colorInsights: '',
    generatedAt: today(),
  };
}
