// The page's bridge to the program, in the page's own script world. Requests
// and events travel as DOM events through the relay in the shell's script
// world, the only place from which the program's message channel is reachable.
(() => {
  'use strict';

  const pending = new Map();
  const callbacks = new Map();
  // (event, eventId) -> callback id, for the listeners the page has not removed.
  const listeners = new Map();
  let lastRequest = 0;
  let lastCallback = 0;

  const listenerKey = (event, eventId) => JSON.stringify([event, eventId]);

  document.addEventListener('lectaria:answer', (message) => {
    const [id, envelope] = JSON.parse(message.detail);
    const request = pending.get(id);
    if (!request) return;
    pending.delete(id);
    const answer = JSON.parse(envelope);
    if ('error' in answer) {
      request.reject(answer.error);
      return;
    }
    // Recorded before the page sees the event id, so no delivery can miss it.
    if (request.cmd === 'plugin:event|listen') listeners.set(listenerKey(request.event, answer.ok), request.handler);
    request.resolve(answer.ok);
  });

  document.addEventListener('lectaria:event', (message) => {
    const { event, id, handler, payload } = JSON.parse(message.detail);
    if (listeners.get(listenerKey(event, id)) !== handler) return;
    const callback = callbacks.get(handler);
    if (callback) callback({ event, id, payload });
  });

  function invoke(cmd, args = {}) {
    return new Promise((resolve, reject) => {
      const id = ++lastRequest;
      let detail;
      try {
        detail = JSON.stringify({ id, cmd, args });
      } catch (error) {
        reject(String(error));
        return;
      }
      pending.set(id, { cmd, event: args?.event, handler: args?.handler, resolve, reject });
      document.dispatchEvent(new CustomEvent('lectaria:request', { detail }));
    });
  }

  function registerCallback(fn) {
    const id = ++lastCallback;
    callbacks.set(id, fn);
    return id;
  }

  function unregisterListener(event, eventId) {
    const key = listenerKey(event, eventId);
    const handler = listeners.get(key);
    listeners.delete(key);
    if (handler !== undefined && ![...listeners.values()].includes(handler)) callbacks.delete(handler);
  }

  Object.defineProperty(window, '__LECTARIA_BRIDGE__', {
    value: Object.freeze({ invoke, registerCallback, unregisterListener }),
  });
})();
