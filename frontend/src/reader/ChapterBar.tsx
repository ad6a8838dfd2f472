interface Props {
  chapterNumber: number;
  numChapters: number;
  onChapterChange: (chapter: number) => void;
  onPrevBook?: () => void;
  onNextBook?: () => void;
}

/** Previous and next chapter; at either end of the book, the neighbouring book instead. */
export function ChapterBar({ chapterNumber, numChapters, onChapterChange, onPrevBook, onNextBook }: Props) {
  const atFirst = chapterNumber <= 1;
  const atLast = chapterNumber >= numChapters;
  return (
    <nav class="chapter-nav">
      {atFirst && onPrevBook ? (
        <button type="button" class="chapter-nav-btn" onClick={onPrevBook}>
          ← Prev Book
        </button>
      ) : (
        <button
          type="button"
          class="chapter-nav-btn"
          disabled={atFirst}
          onClick={() => onChapterChange(chapterNumber - 1)}
        >
          ← Previous Chapter
        </button>
      )}
      <span class="chapter-nav-info">
        Chapter {chapterNumber} of {numChapters}
      </span>
      {atLast && onNextBook ? (
        <button type="button" class="chapter-nav-btn" onClick={onNextBook}>
          Next Book →
        </button>
      ) : (
        <button
          type="button"
          class="chapter-nav-btn"
          disabled={atLast}
          onClick={() => onChapterChange(chapterNumber + 1)}
        >
          Next Chapter →
        </button>
      )}
    </nav>
  );
}
