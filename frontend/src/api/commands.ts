import { definedOnly, invoke } from './bridge';
import type {
  AddedHighlight,
  AiQueryAnswer,
  BookRecord,
  BundleCatalog,
  ChapterTranslation,
  EnhancedVoicesStatus,
  HighlightRecord,
  HighlightWithVerseRecord,
  HymnDetail,
  HymnRecord,
  ModelPullAnswer,
  NoteRecord,
  NoteWithVerseRecord,
  OllamaInstalled,
  OllamaStatus,
  ReadingProgressRecord,
  ReadingState,
  RecoveryNotice,
  ReferenceResolution,
  StatusAnswer,
  TalkRecord,
  VerseInput,
  VerseRecord,
  VoiceRecord,
  VolumeRecord,
  VolumeStatsRecord,
} from './types';

type Optional<T> = T | null | undefined;

/**
 * The page's only road to the program: one wrapper per command, each building
 * the argument object under the command's keys. Errors and defaults are the
 * callers' business.
 */
export const CommandClient = {
  // Scripture content
  getVolumes: () => invoke<VolumeRecord[]>('get_volumes'),
  getBooks: (volume: string) => invoke<BookRecord[]>('get_books', { volume }),
  getChapter: (book: string, chapter: number) => invoke<VerseRecord[]>('get_chapter', { book, chapter }),
  resolveReference: (query: string) => invoke<ReferenceResolution>('resolve_reference', { query }),
  dailyVerse: () => invoke<VerseRecord>('daily_verse'),
  // A null volume means "all volumes" and is left out; the empty text is sent as it is.
  searchLectaria: (q: string, volume?: Optional<string>, limit?: number | null, offset?: number | null) =>
    invoke<VerseRecord[]>(
      'search_lectaria',
      definedOnly({ q, volume: volume ?? undefined, limit, offset }),
    ),
  getHymns: () => invoke<HymnRecord[]>('get_hymns'),
  searchHymns: (q: string) => invoke<HymnRecord[]>('search_hymns', { q }),
  getHymn: (id: number) => invoke<HymnDetail>('get_hymn', { id }),
  getRelatedTalks: (book: string, chapter: number) => invoke<TalkRecord[]>('get_related_talks', { book, chapter }),
  getVolumeStats: () => invoke<VolumeStatsRecord[]>('get_volume_stats'),
  listBundles: () => invoke<BundleCatalog>('list_bundles'),

  // Personal study and settings
  addHighlight: (
    verseId: number,
    color: string,
    startOffset?: number | null,
    endOffset?: number | null,
    highlightedText?: string | null,
  ) =>
    invoke<AddedHighlight>(
      'add_highlight',
      definedOnly({ verseId, color, startOffset, endOffset, highlightedText }),
    ),
  removeHighlight: (id: number) => invoke<{ deleted: boolean }>('remove_highlight', { id }),
  getHighlightsForChapter: (book: string, chapter: number) =>
    invoke<HighlightRecord[]>('get_highlights_for_chapter', { book, chapter }),
  addNote: (verseId: number, text: string) =>
    invoke<Pick<NoteRecord, 'id' | 'verse_id' | 'text'>>('add_note', { verseId, text }),
  updateNote: (id: number, text: string) => invoke<Pick<NoteRecord, 'id' | 'text'>>('update_note', { id, text }),
  deleteNote: (id: number) => invoke<{ deleted: boolean }>('delete_note', { id }),
  getNotesForChapter: (book: string, chapter: number) =>
    invoke<NoteRecord[]>('get_notes_for_chapter', { book, chapter }),
  saveReadingProgress: (volumeAbbr: string, bookTitle: string, chapter: number, lastVerse?: number | null) =>
    invoke<{ saved: boolean }>(
      'save_reading_progress',
      definedOnly({ volumeAbbr, bookTitle, chapter, lastVerse }),
    ),
  getReadingProgress: () => invoke<ReadingProgressRecord[]>('get_reading_progress'),
  getSetting: (key: string) => invoke<string | null>('get_setting', { key }),
  setSetting: (key: string, value: string) => invoke<{ key: string; value: string }>('set_setting', { key, value }),
  getAllHighlights: (limit?: number | null, offset?: number | null) =>
    invoke<HighlightWithVerseRecord[]>('get_all_highlights', definedOnly({ limit, offset })),
  getAllNotes: (limit?: number | null, offset?: number | null) =>
    invoke<NoteWithVerseRecord[]>('get_all_notes', definedOnly({ limit, offset })),
  takeRecoveryNotice: () => invoke<RecoveryNotice | null>('take_recovery_notice'),

  // Read-aloud
  listVoices: () => invoke<VoiceRecord[]>('list_voices'),
  prefetchAudio: (text: string, voice?: Optional<string>) =>
    invoke<null>('prefetch_audio', definedOnly({ text, voice: voice ? voice : undefined })),
  isPrefetchReady: () => invoke<boolean>('is_prefetch_ready'),
  // "default" stands for the program's own default voice, which it picks when no voice is sent.
  readAloudVerses: (verses: VerseInput[], rate?: number | null, voice?: string | null) =>
    invoke<null>(
      'read_aloud_verses',
      definedOnly({
        verses: verses.map(({ id, text }) => ({ id, text })),
        rate,
        voice: voice === 'default' ? undefined : voice,
      }),
    ),
  pauseReading: () => invoke<null>('pause_reading'),
  resumeReading: () => invoke<null>('resume_reading'),
  skipVerse: (index: number) => invoke<null>('skip_verse', { index }),
  stopReading: () => invoke<null>('stop_reading'),
  isReading: () => invoke<ReadingState>('is_reading'),
  enhancedVoicesStatus: () => invoke<EnhancedVoicesStatus>('enhanced_voices_status'),
  installCommandLineTools: () => invoke<StatusAnswer>('install_command_line_tools'),
  setupEnhancedVoices: () => invoke<StatusAnswer>('setup_enhanced_voices'),

  // AI assistant
  checkOllamaStatus: () => invoke<OllamaStatus>('check_ollama_status'),
  aiQuery: (prompt: string, contextBook?: string | null, contextChapter?: number | null, model?: string | null) =>
    invoke<AiQueryAnswer>('ai_query', definedOnly({ prompt, contextBook, contextChapter, model })),
  checkOllamaInstalled: () => invoke<OllamaInstalled>('check_ollama_installed'),
  installOllama: () => invoke<StatusAnswer>('install_ollama'),
  startOllama: () => invoke<StatusAnswer>('start_ollama'),
  pullOllamaModel: (model: string) => invoke<ModelPullAnswer>('pull_ollama_model', { model }),
  translateChapter: (book: string, chapter: number, targetLanguage: string) =>
    invoke<ChapterTranslation>('translate_chapter', { book, chapter, targetLanguage }),

  /** Opens a web address in the desktop's browser (the shell accepts only http and https). */
  openUrl: async (path: string, withProgram?: string): Promise<void> => {
    await invoke<null>('plugin:shell|open', definedOnly({ path, with: withProgram }));
  },
};
