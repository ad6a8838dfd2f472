import { useEffect, useRef, useState } from 'preact/hooks';
import type { VerseRecord } from '../api/types';
import { useEvent } from '../api/events';
import { OrnamentalDivider } from '../icons/icons';
import { ReadAloud } from '../readaloud';
import { RelatedContent } from '../talks';
import { whenNothingUnsaved } from '../ui/unsavedChanges';
import { ChapterBar } from './ChapterBar';
import { NoteEditor } from './NoteEditor';
import { TranslationSelector } from './TranslationSelector';
import { useChapterStudyData } from './useChapterStudyData';
import { useChapterTranslation } from './useChapterTranslation';
import { bringToMiddle, lineOfVerseId, useScrollToVerse } from './useScrollToVerse';
import { useStudyTools } from './useStudyTools';
import { ToolbarAnchor } from './ToolbarAnchor';
import { VerseLine } from './VerseLine';
import { VerseToolbar } from './VerseToolbar';

export interface VerseDisplayProps {
  verses: VerseRecord[];
  bookTitle: string;
  chapterNumber: number | null;
  volumeTitle?: string;
  numChapters?: number;
  onChapterChange?: (chapter: number) => void;
  onBookClick?: () => void;
  onVolumeClick?: () => void;
  onNextBook?: () => void;
  onPrevBook?: () => void;
  scrollToVerse?: number | null;
  onScrolledToVerse?: () => void;
}

/**
 * The chapter reader. Everything it holds (highlights, notes, translations,
 * open tools, the playing mark) belongs to one chapter, so another book or
 * chapter starts a fresh reader.
 */
export function VerseDisplay(props: VerseDisplayProps) {
  return <ChapterReader key={`${props.bookTitle}\u0000${props.chapterNumber}`} {...props} />;
}

function ChapterReader(props: VerseDisplayProps) {
  const { verses, bookTitle, chapterNumber, volumeTitle, numChapters, onChapterChange } = props;
  const root = useRef<HTMLDivElement>(null);
  const study = useChapterStudyData(bookTitle, chapterNumber);
  const tools = useStudyTools({ ...study, verses, bookTitle, chapterNumber });
  const translation = useChapterTranslation(bookTitle, chapterNumber, verses);
  const flashing = useScrollToVerse(root, verses, props.scrollToVerse, props.onScrolledToVerse);
  const [playingVerse, setPlayingVerse] = useState<number | null>(null);

  useEvent('tts-verse-playing', ({ verseId }) => {
    setPlayingVerse(verseId ?? null);
    if (verseId == null) return;
    const line = lineOfVerseId(root.current, verseId);
    if (line) bringToMiddle(line);
  });

  // Escape closes the reader's tools one at a time, the toolbar first: in the
  // note editor it closes the editor (asking first when the note was changed),
  // elsewhere in the reader (or with the focus nowhere) it closes the toolbar,
  // else the editor. Fields of other views keep their own Escape. Listening for the reader's whole life, the
  // key works from the moment a tool shows.
  const current = useRef(tools);
  current.current = tools;
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      const open = current.current;
      if (event.key !== 'Escape' || (open.activeVerse === null && open.editorVerse === null)) return;
      const target = event.target as Node | null;
      if (target instanceof Element && target !== document.body && !root.current?.contains(target)) return;
      if (open.activeVerse !== null && !(target instanceof Element && target.closest('.note-editor'))) {
        open.closeToolbar();
      } else {
        whenNothingUnsaved(open.closeEditor);
      }
    };
    document.addEventListener('keydown', onKey);
    return () => document.removeEventListener('keydown', onKey);
  }, []);

  return (
    <div class="verse-display" ref={root}>
      <div class="verse-top-row">
        <nav class="verse-breadcrumb">
          {volumeTitle && (
            <>
              <button type="button" class="breadcrumb-link" onClick={props.onVolumeClick}>
                {volumeTitle}
              </button>
              <span class="breadcrumb-sep">›</span>
            </>
          )}
          {bookTitle && (
            <>
              <button type="button" class="breadcrumb-link" onClick={props.onBookClick}>
                {bookTitle}
              </button>
              {chapterNumber !== null && (
                <>
                  <span class="breadcrumb-sep">›</span>
                  <span class="breadcrumb-current">Chapter {chapterNumber}</span>
                </>
              )}
            </>
          )}
        </nav>
        {verses.length > 0 && chapterNumber !== null && (
          <div class="verse-top-actions">
            <ReadAloud verses={verses} bookTitle={bookTitle} chapterNumber={chapterNumber} />
            <TranslationSelector
              language={translation.language}
              translating={translation.translating}
              onChoose={translation.choose}
            />
          </div>
        )}
      </div>

      <h2 class="verse-header">{chapterNumber !== null ? `${bookTitle} ${chapterNumber}` : bookTitle}</h2>
      <div class="ornamental-divider">
        <OrnamentalDivider size={200} />
      </div>

      <div class="verse-body">
        {verses.map((verse) => {
          const note = study.notes[verse.id];
          const editorOpen = tools.editorVerse === verse.id;
          const translated = translation.language ? translation.translations[verse.id] : undefined;
          return (
            <div key={verse.id} class="verse-block">
              <VerseLine
                verse={verse}
                highlights={study.highlights[verse.id]}
                hasNoteMarker={!!note && !editorOpen}
                playing={playingVerse === verse.id}
                flashing={flashing !== null && flashing === verse.verse_number}
                active={tools.activeVerse === verse.id}
                onClick={() => tools.clickVerse(verse.id)}
                onEnter={() => tools.clickVerse(verse.id, true)}
                onMouseUp={tools.selectInVerse}
                onNoteMarker={() => tools.toggleNote(verse.id)}
              />
              {translated !== undefined && (
                <p class="verse-translation">
                  <span class="verse-translation-lang">{translation.language}:</span> {translated}
                </p>
              )}
              {tools.activeVerse === verse.id && (
                <ToolbarAnchor words={tools.selectionBox} takeFocus={tools.openedByKey}>
                  <VerseToolbar
                    verseId={verse.id}
                    currentHighlightColor={tools.currentColor(verse.id)}
                    hasNote={!!note}
                    onHighlight={tools.highlight}
                    onRemoveHighlight={tools.removeHighlight}
                    onToggleNote={tools.toggleNote}
                    onCopy={tools.copyVerse}
                    onShare={tools.shareVerse}
                    onClose={tools.closeToolbar}
                  />
                </ToolbarAnchor>
              )}
              {editorOpen && (
                <NoteEditor
                  verseId={verse.id}
                  initialText={note?.text ?? ''}
                  noteId={note?.id ?? null}
                  onSave={tools.saveNote}
                  onDelete={tools.deleteNote}
                  onCancel={tools.closeEditor}
                />
              )}
            </div>
          );
        })}
      </div>

      {chapterNumber !== null && !!numChapters && onChapterChange && (
        <ChapterBar
          chapterNumber={chapterNumber}
          numChapters={numChapters}
          onChapterChange={onChapterChange}
          onPrevBook={props.onPrevBook}
          onNextBook={props.onNextBook}
        />
      )}

      {bookTitle && chapterNumber !== null && <RelatedContent bookTitle={bookTitle} chapterNumber={chapterNumber} />}
    </div>
  );
}
