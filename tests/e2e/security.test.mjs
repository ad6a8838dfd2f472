import assert from 'node:assert/strict';
import http from 'node:http';
import { test } from 'node:test';
import { programForFile } from './support/app.mjs';

const program = programForFile();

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

test('new windows are refused', async () => {
  assert.equal(await program.app.driver.executeScript("return window.open('app://lectaria/index.html')"), null);
  assert.equal((await program.app.driver.getAllWindowHandles()).length, 1);
});

test('navigation away from the app\'s page is refused', async () => {
  // A page that would load at once if the navigation were allowed; it counts the requests it gets.
  let requests = 0;
  const server = http.createServer((request, response) => {
    requests += 1;
    response.end('<!doctype html><title>elsewhere</title><p>elsewhere</p>');
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const elsewhere = `http://127.0.0.1:${server.address().port}/`;
  try {
    for (const address of [elsewhere, 'file:///etc/hostname', 'app://elsewhere/index.html']) {
      await program.app.driver.executeScript('window.__stayed = true; location.href = arguments[0];', address);
      // An allowed load of these commits well within this; a refused one never does.
      await new Promise((resolve) => setTimeout(resolve, 1500));
      assert.equal(await program.app.driver.getCurrentUrl(), 'app://lectaria/index.html', address);
      assert.equal(await program.app.driver.executeScript('return window.__stayed'), true, address);
    }
    assert.equal(requests, 0);
  } finally {
    server.close();
  }
});
