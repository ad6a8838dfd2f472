import { beforeEach, describe, expect, it } from 'vitest';
import { CommandClient as C } from '../src/api/commands';
import { installBridge, type FakeBridge } from './fakeBridge';

let bridge: FakeBridge;

beforeEach(() => {
  bridge = installBridge(new Proxy({}, { get: () => () => null }));
});

const cases: Array<[string, () => Promise<unknown>, string, Record<string, unknown>]> = [
  ['get_volumes', () => C.getVolumes(), 'get_volumes', {}],
  ['get_books', () => C.getBooks('bom'), 'get_books', { volume: 'bom' }],
  ['get_chapter', () => C.getChapter('Alma', 32), 'get_chapter', { book: 'Alma', chapter: 32 }],
  ['resolve_reference', () => C.resolveReference('Alma 32:21'), 'resolve_reference', { query: 'Alma 32:21' }],
  ['daily_verse', () => C.dailyVerse(), 'daily_verse', {}],
  ['search_lectaria, volume null left out', () => C.searchLectaria('faith', null, 100), 'search_lectaria', { q: 'faith', limit: 100 }],
  ['search_lectaria, empty volume sent', () => C.searchLectaria('faith', ''), 'search_lectaria', { q: 'faith', volume: '' }],
  ['search_lectaria, null paging sent', () => C.searchLectaria('faith', 'bom', null, null), 'search_lectaria', { q: 'faith', volume: 'bom', limit: null, offset: null }],
  ['get_hymns', () => C.getHymns(), 'get_hymns', {}],
  ['search_hymns', () => C.searchHymns('grace'), 'search_hymns', { q: 'grace' }],
  ['get_hymn', () => C.getHymn(5), 'get_hymn', { id: 5 }],
  ['get_related_talks', () => C.getRelatedTalks('Alma', 32), 'get_related_talks', { book: 'Alma', chapter: 32 }],
  ['get_volume_stats', () => C.getVolumeStats(), 'get_volume_stats', {}],
  ['list_bundles', () => C.listBundles(), 'list_bundles', {}],
  ['add_highlight, undefined range left out', () => C.addHighlight(7, 'gold'), 'add_highlight', { verseId: 7, color: 'gold' }],
  ['add_highlight, null range sent', () => C.addHighlight(7, 'sky', null, null, null), 'add_highlight', { verseId: 7, color: 'sky', startOffset: null, endOffset: null, highlightedText: null }],
  ['add_highlight, range', () => C.addHighlight(7, 'rose', 0, 4, 'word'), 'add_highlight', { verseId: 7, color: 'rose', startOffset: 0, endOffset: 4, highlightedText: 'word' }],
  ['remove_highlight', () => C.removeHighlight(3), 'remove_highlight', { id: 3 }],
  ['get_highlights_for_chapter', () => C.getHighlightsForChapter('Alma', 32), 'get_highlights_for_chapter', { book: 'Alma', chapter: 32 }],
  ['add_note', () => C.addNote(7, 'note'), 'add_note', { verseId: 7, text: 'note' }],
  ['update_note', () => C.updateNote(2, 'new'), 'update_note', { id: 2, text: 'new' }],
  ['delete_note', () => C.deleteNote(2), 'delete_note', { id: 2 }],
  ['get_notes_for_chapter', () => C.getNotesForChapter('Alma', 32), 'get_notes_for_chapter', { book: 'Alma', chapter: 32 }],
  ['save_reading_progress, null verse sent', () => C.saveReadingProgress('BIBLE', 'John', 3, null), 'save_reading_progress', { volumeAbbr: 'BIBLE', bookTitle: 'John', chapter: 3, lastVerse: null }],
  ['save_reading_progress, no verse', () => C.saveReadingProgress('BIBLE', 'John', 3), 'save_reading_progress', { volumeAbbr: 'BIBLE', bookTitle: 'John', chapter: 3 }],
  ['get_reading_progress', () => C.getReadingProgress(), 'get_reading_progress', {}],
  ['get_setting', () => C.getSetting('fontSize'), 'get_setting', { key: 'fontSize' }],
  ['set_setting', () => C.setSetting('fontSize', '20'), 'set_setting', { key: 'fontSize', value: '20' }],
  ['get_all_highlights', () => C.getAllHighlights(20, 40), 'get_all_highlights', { limit: 20, offset: 40 }],
  ['get_all_notes, defaults', () => C.getAllNotes(), 'get_all_notes', {}],
  ['take_recovery_notice', () => C.takeRecoveryNotice(), 'take_recovery_notice', {}],
  ['list_voices', () => C.listVoices(), 'list_voices', {}],
  ['prefetch_audio, empty voice left out', () => C.prefetchAudio('In the beginning', ''), 'prefetch_audio', { text: 'In the beginning' }],
  ['prefetch_audio, voice', () => C.prefetchAudio('In the beginning', 'Samantha'), 'prefetch_audio', { text: 'In the beginning', voice: 'Samantha' }],
  ['is_prefetch_ready', () => C.isPrefetchReady(), 'is_prefetch_ready', {}],
  [
    'read_aloud_verses, "default" voice left out',
    () => C.readAloudVerses([{ id: 1, text: 'a', extra: true } as never], 175, 'default'),
    'read_aloud_verses',
    { verses: [{ id: 1, text: 'a' }], rate: 175 },
  ],
  ['read_aloud_verses, null voice sent', () => C.readAloudVerses([], undefined, null), 'read_aloud_verses', { verses: [], voice: null }],
  ['pause_reading', () => C.pauseReading(), 'pause_reading', {}],
  ['resume_reading', () => C.resumeReading(), 'resume_reading', {}],
  ['skip_verse', () => C.skipVerse(4), 'skip_verse', { index: 4 }],
  ['stop_reading', () => C.stopReading(), 'stop_reading', {}],
  ['is_reading', () => C.isReading(), 'is_reading', {}],
  ['enhanced_voices_status', () => C.enhancedVoicesStatus(), 'enhanced_voices_status', {}],
  ['install_command_line_tools', () => C.installCommandLineTools(), 'install_command_line_tools', {}],
  ['setup_enhanced_voices', () => C.setupEnhancedVoices(), 'setup_enhanced_voices', {}],
  ['check_ollama_status', () => C.checkOllamaStatus(), 'check_ollama_status', {}],
  ['ai_query, prompt only', () => C.aiQuery('Why?'), 'ai_query', { prompt: 'Why?' }],
  ['ai_query, all keys', () => C.aiQuery('Why?', 'Alma', 32, 'mistral:7b'), 'ai_query', { prompt: 'Why?', contextBook: 'Alma', contextChapter: 32, model: 'mistral:7b' }],
  ['check_ollama_installed', () => C.checkOllamaInstalled(), 'check_ollama_installed', {}],
  ['install_ollama', () => C.installOllama(), 'install_ollama', {}],
  ['start_ollama', () => C.startOllama(), 'start_ollama', {}],
  ['pull_ollama_model', () => C.pullOllamaModel('mistral:7b'), 'pull_ollama_model', { model: 'mistral:7b' }],
  ['translate_chapter', () => C.translateChapter('Alma', 32, 'French'), 'translate_chapter', { book: 'Alma', chapter: 32, targetLanguage: 'French' }],
  ['URL opening, path only', () => C.openUrl('https://example.org/talk'), 'plugin:shell|open', { path: 'https://example.org/talk' }],
];

describe('CommandClient', () => {
  it.each(cases)('%s', async (_label, call, cmd, args) => {
    await call();
    expect(bridge.calls).toEqual([{ cmd, args }]);
  });

  it('wraps every command the page uses, plus the URL opener', () => {
    expect(Object.keys(C)).toHaveLength(46);
    const covered = new Set(cases.map(([, , cmd]) => cmd));
    expect(covered.size).toBe(46);
  });

  it('passes the program error text through unchanged', async () => {
    installBridge({
      get_chapter: () => {
        throw 'database is locked';
      },
    });
    await expect(C.getChapter('Alma', 32)).rejects.toBe('database is locked');
  });

  it('returns nothing from the URL opener', async () => {
    installBridge({ 'plugin:shell|open': () => null });
    await expect(C.openUrl('https://example.org')).resolves.toBeUndefined();
  });
});
