/**
 * Fetches every face the style sheet declares once the first view has been
 * painted. A face is otherwise fetched only when text first uses it, so the
 * first chapter opened after start (its serif text and drop cap) would paint in
 * a fallback face and then again in its own.
 */
export function loadFontsAfterStart(): void {
  requestAnimationFrame(() =>
    setTimeout(() => {
      for (const face of document.fonts) {
        // A face that fails to load keeps its fallback, as it would on first use.
        face.load().catch(() => undefined);
      }
    }),
  );
}
