interface Props {
  bookTitle: string;
  numChapters: number;
  onSelect: (chapter: number) => void;
}

export function ChapterGrid({ bookTitle, numChapters, onSelect }: Props) {
  const chapters = Array.from({ length: numChapters }, (_, i) => i + 1);
  return (
    <div class="chapter-grid-container">
      <h2 class="chapter-grid-title">{bookTitle}</h2>
      <p class="chapter-grid-subtitle">Select a chapter</p>
      <div class="chapter-grid">
        {chapters.map((chapter) => (
          <button key={chapter} type="button" class="chapter-grid-btn" onClick={() => onSelect(chapter)}>
            {chapter}
          </button>
        ))}
      </div>
    </div>
  );
}
