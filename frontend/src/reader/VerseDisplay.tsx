import { useRef, useState } from 'preact/hooks';
import type { VerseRecord } from '../api/types';
import { useEvent } from '../api/events';
import { OrnamentalDivider } from '../icons/icons';
import { ReadAloud } from '../readaloud/ReadAloud';
import { RelatedContent } from '../talks/RelatedContent';
import { ChapterBar } from './ChapterBar';
import { NoteEditor } from './NoteEditor';
import { TranslationSelector } from './TranslationSelector';
import { useChapterStudyData } from './useChapterStudyData';
import { useChapterTranslation } from './useChapterTranslation';
import { bringToMiddle, lineOfVerseId, useScrollToVerse } from './useScrollToVerse';
import { useStudyTools } from './useStudyTools';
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

/** Space between a verse's top-left corner and the toolbar opened by a click. */
const TOOLBAR_ABOVE_VERSE_PX = 44;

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
  const translation = useChapterTranslation(bookTitle, chapterNumber);
  const flashing = useScrollToVerse(root, verses, props.scrollToVerse, props.onScrolledToVerse);
  const [playingVerse, setPlayingVerse] = useState<number | null>(null);

  useEvent('tts-verse-playing', ({ verseId }) => {
    setPlayingVerse(verseId ?? null);
    if (verseId == null) return;
    const line = lineOfVerseId(root.current, verseId);
    if (line) bringToMiddle(line);
  });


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
          const position = tools.toolbarPosition;
          return (
            <div key={verse.id} class="verse-block">
              <VerseLine
                verse={verse}
                highlights={study.highlights[verse.id]}
                hasNoteMarker={!!note && !editorOpen}
                playing={playingVerse === verse.id}
                flashing={flashing !== null && flashing === verse.verse_number}
                onClick={() => tools.clickVerse(verse.id)}
                onMouseUp={tools.selectInVerse}
                onNoteMarker={() => tools.toggleNote(verse.id)}
              />
              {translated !== undefined && (
                <p class="verse-translation">
                  <span class="verse-translation-lang">{translation.language}:</span> {translated}
                </p>
              )}
              {tools.activeVerse === verse.id && (
                <div
                  class="verse-toolbar-anchor"
                  style={
                    position
                      ? { position: 'fixed', top: `${position.top}px`, left: `${position.left}px`, zIndex: 50 }
                      : { position: 'absolute', top: `-${TOOLBAR_ABOVE_VERSE_PX}px`, left: '0px', zIndex: 50 }
                  }
                >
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
                </div>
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
