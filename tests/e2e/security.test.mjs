import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import http from 'node:http';
import path from 'node:path';
import { test } from 'node:test';
import { programForFile, waitUntil } from './support/app.mjs';

const program = programForFile();

/** Waits until the shell has recorded refusing a navigation to the address (a test build records each). */
async function refused(address) {
  const record = path.join(program.sandbox.root, 'refused-navigations');
  const recorded = async () => (await readFile(record, 'utf8').catch(() => '')).split('\n').includes(address);
  await waitUntil(recorded, `the shell to refuse ${address}`);
}

/** A loopback page that would load at once if a navigation to it were allowed; it counts the requests it gets. */
async function startElsewhere(t) {
  const server = http.createServer((request, response) => {
    server.requests += 1;
    response.end('<!doctype html><title>elsewhere</title><p>elsewhere</p>');
  });
  server.requests = 0;
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  t.after(() => server.close());
  return { server, address: `http://127.0.0.1:${server.address().port}/` };
}

test('the policy blocks an inline script', async () => {
  const outcome = await program.app.driver.executeAsyncScript(`
    const done = arguments[arguments.length - 1];
    document.addEventListener('securitypolicyviolation', (violation) =>
      done({ ran: window.__inlineRan === true, directive: violation.violatedDirective }), { once: true });
    const script = document.createElement('script');
    script.textContent = 'window.__inlineRan = true';
    document.body.append(script);`);
  assert.deepEqual(outcome, { ran: false, directive: 'script-src-elem' });
});

test('the message channel is reachable neither from the page\'s own script world nor from a frame', async () => {
  const reach = await program.app.driver.executeScript(`
    const frame = document.createElement('iframe');
    document.body.append(frame);
    const found = {
      pageChannel: typeof window.webkit?.messageHandlers?.lectaria,
      frameBridge: typeof frame.contentWindow.__LECTARIA_BRIDGE__,
      frameChannel: typeof frame.contentWindow.webkit?.messageHandlers?.lectaria,
    };
    frame.remove();
    return found;`);
  assert.deepEqual(reach, { pageChannel: 'undefined', frameBridge: 'undefined', frameChannel: 'undefined' });
});

test('no frame loads the app\'s own page, nor any other', async (t) => {
  const { server, address } = await startElsewhere(t);
  for (const source of ['app://lectaria/index.html', address]) {
    const outcome = await program.app.driver.executeAsyncScript(
      `const [source, done] = arguments;
       const frame = document.createElement('iframe');
       document.addEventListener('securitypolicyviolation', (violation) => {
         const loaded = frame.contentDocument?.querySelector('#root, p') != null;
         frame.remove();
         done({ directive: violation.violatedDirective, loaded });
       }, { once: true });
       frame.src = source;
       document.body.append(frame);`,
      source,
    );
    assert.deepEqual(outcome, { directive: 'frame-src', loaded: false }, source);
  }
  assert.equal(server.requests, 0);
});

test('new windows are refused', async (t) => {
  assert.equal(await program.app.driver.executeScript("return window.open('app://lectaria/index.html')"), null);
  // A click is a user's gesture, which WebKit's pop-up blocker lets through to the shell.
  const { server, address } = await startElsewhere(t);
  const link = await program.app.driver.executeScript(
    `const link = document.createElement('a');
     link.href = arguments[0];
     link.target = '_blank';
     link.textContent = 'elsewhere';
     link.style.cssText = 'position: fixed; left: 0; top: 0; z-index: 2147483647; padding: 8px; background: white';
     document.body.append(link);
     return link;`,
    `${address}new-window`,
  );
  try {
    await link.click();
    await refused(`${address}new-window`);
  } finally {
    await program.app.driver.executeScript('arguments[0].remove()', link);
  }
  assert.equal((await program.app.driver.getAllWindowHandles()).length, 1);
  assert.equal(server.requests, 0);
});

test('navigation away from the app\'s page is refused', async (t) => {
  const { server, address: elsewhere } = await startElsewhere(t);
  const attempts = [
    { address: elsewhere },
    // WebKit itself refuses a local file to a page of another scheme, without asking the shell.
    // Navigations reach the shell in the order the page starts them, so its refusal of one
    // started a timer turn later shows the file: one settled too.
    { address: 'file:///etc/hostname', settledBy: `${elsewhere}after-file` },
    { address: 'app://elsewhere/index.html' },
  ];
  for (const { address, settledBy } of attempts) {
    await program.app.driver.executeAsyncScript(
      `const [address, settledBy, done] = arguments;
       window.__stayed = true;
       location.href = address;
       setTimeout(() => {
         if (settledBy) location.href = settledBy;
         done();
       });`,
      address,
      settledBy,
    );
    await refused(settledBy ?? address);
    assert.equal(await program.app.driver.getCurrentUrl(), 'app://lectaria/index.html', address);
    assert.equal(await program.app.driver.executeScript('return window.__stayed'), true, address);
  }
  assert.equal(server.requests, 0);
});
