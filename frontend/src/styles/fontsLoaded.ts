/**
 * Waits until every face the style sheet declares is loaded, so the first view
 * is laid out once, in its own faces. Text laid out before its face has loaded
 * goes through the fallback families first: each is a system font look-up, a
 * cost paid again per size and weight, and the view is painted a second time
 * when the faces arrive. The faces ship with the page, so the wait is short;
 * the limit keeps a face that never answers from holding the view back.
 */
const WAIT_LIMIT_MS = 1000;

function styleSheetsLoaded(): Promise<unknown> {
  const pending = [...document.querySelectorAll<HTMLLinkElement>('link[rel="stylesheet"]')].filter(
    (link) => link.sheet === null,
  );
  return Promise.all(
    pending.map(
      (link) =>
        new Promise((settle) => {
          link.addEventListener('load', settle, { once: true });
          link.addEventListener('error', settle, { once: true });
        }),
    ),
  );
}

export function fontsLoaded(): Promise<void> {
  const loaded = styleSheetsLoaded().then(() =>
    // A face that fails to load keeps its fallback, as it would on first use.
    Promise.all([...document.fonts].map((face) => face.load().catch(() => undefined))),
  );
  const limit = new Promise((settle) => setTimeout(settle, WAIT_LIMIT_MS));
  return Promise.race([loaded, limit]).then(() => undefined);
}
