// Runs in the shell's own script world, injected only into the app's top-level
// page: it carries the page's requests to the program and the answers back.
(() => {
  'use strict';

  const channel = window.webkit.messageHandlers.lectaria;

  const answer = (id, envelope) =>
    document.dispatchEvent(new CustomEvent('lectaria:answer', { detail: JSON.stringify([id, envelope]) }));

  document.addEventListener('lectaria:request', (message) => {
    const request = message.detail;
    if (typeof request !== 'string') return;
    let id;
    try {
      id = JSON.parse(request).id;
    } catch {
      return;
    }
    if (!Number.isSafeInteger(id)) return;
    channel.postMessage(request).then(
      (envelope) => answer(id, envelope),
      (error) => answer(id, JSON.stringify({ error: String(error?.message ?? error) })),
    );
  });
})();
