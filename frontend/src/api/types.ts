// Answer shapes of the program's commands (field names as the program sends them).

export interface VerseRecord {
  id: number;
  verse_number: number;
  text: string;
  reference: string | null;
  book_title: string;
  volume_title: string;
  chapter_number: number;
}

export interface VolumeRecord {
  id: number;
  title: string;
  abbreviation: string;
  description: string | null;
}

export interface BookRecord {
  id: number;
  title: string;
  book_order: number;
  num_chapters: number;
  volume_title: string;
}

export interface VolumeStatsRecord {
  id: number;
  title: string;
  abbreviation: string;
  description: string | null;
  book_count: number;
  chapter_count: number;
  verse_count: number;
}

export interface ReferenceResolution {
  found: boolean;
  book_title?: string;
  chapter?: number;
  verse?: number | null;
  volume_title?: string;
}

export interface HymnRecord {
  hymn_number: number;
  title: string;
  author: string | null;
  composer: string | null;
  first_line: string | null;
}

export interface HymnVerseRecord {
  verse_number: number;
  verse_type: string;
  text: string;
}

export interface HymnDetail extends HymnRecord {
  id: number;
  verses: HymnVerseRecord[];
}

export interface TalkRecord {
  id: number;
  title: string;
  speaker: string;
  date: string | null;
  conference: string | null;
  url: string | null;
  summary: string | null;
}

export interface BundleEntry {
  id: string;
  name: string;
  volume_id: number | null;
  filename: string;
  size_bytes: number;
  verse_count: number;
  version: number;
  installed: boolean;
  installed_verse_count: number;
}

export interface BundleCatalog {
  bundles: BundleEntry[];
  version: number | null;
}

export interface HighlightRecord {
  id: number;
  verse_id: number;
  color: string;
  created_at: number;
  start_offset: number | null;
  end_offset: number | null;
  highlighted_text: string | null;
}

export type AddedHighlight = Omit<HighlightRecord, 'created_at'>;

export interface HighlightWithVerseRecord extends HighlightRecord {
  text: string;
  reference: string | null;
  book_title: string;
  volume_title: string;
  chapter_number: number;
  verse_number: number;
}

export interface NoteRecord {
  id: number;
  verse_id: number;
  text: string;
  created_at: number;
  updated_at: number;
}

export interface NoteWithVerseRecord extends NoteRecord {
  verse_text: string;
  reference: string | null;
  book_title: string;
  volume_title: string;
  chapter_number: number;
  verse_number: number;
}

export interface ReadingProgressRecord {
  id: number;
  volume_abbr: string;
  book_title: string;
  chapter: number;
  last_verse: number | null;
  last_read: number;
}

export interface VoiceRecord {
  voice_id: string;
  name: string;
  description: string;
  engine: string;
  language: string;
  locale: string;
}

/** One verse handed to read-aloud. */
export interface VerseInput {
  id: number;
  text: string;
}

export interface ReadingState {
  playing: boolean;
  paused: boolean;
}

export interface EnhancedVoicesStatus {
  active_engine: string;
  clt_installed: boolean;
  server_running: boolean;
  venv_ready: boolean;
}

/** What the program recovered at start from a damaged copy of the study data. */
export interface RecoveryNotice {
  kept_as: string;
  highlights: number;
  notes: number;
  reading_progress: number;
  /** Rows left out for holding values the program cannot read; kept in the damaged file. */
  dropped?: number;
}

export interface StatusAnswer {
  status: string;
}

export interface OllamaStatus {
  available: boolean;
  models: unknown;
  port_conflict?: boolean;
}

export interface OllamaInstalled {
  installed: boolean;
  running: boolean;
  port_conflict: boolean;
}

export interface ModelPullAnswer {
  model: string;
  status: string;
}

export interface AiQueryAnswer {
  response: unknown;
  model: string;
  context_verses_used: number;
}

export interface VerseTranslation {
  verse_id: number;
  verse_number: number;
  translated_text: string;
}

export interface ChapterTranslation {
  from_cache: boolean;
  translations: VerseTranslation[];
}
