import assert from 'node:assert/strict';
import { writeFile } from 'node:fs/promises';
import path from 'node:path';
import { test } from 'node:test';
import { invoke, launchApp, makeSandbox, waitUntil } from './support/app.mjs';
import { startFakeEngine } from './support/fake-engine.mjs';
import { clickByText, find, findByText, storeAndReload, waitForChapter } from './support/page.mjs';

// The program started against a fake engine; everything ends with the test.
async function programWithEngine(t, script, { beforeQuit = async () => {} } = {}) {
  const engine = await startFakeEngine(script);
  const sandbox = await makeSandbox();
  const app = await launchApp(sandbox, { env: { LECTARIA_TEST_OLLAMA_PORT: String(engine.port) } });
  t.after(async () => {
    await beforeQuit(engine);
    await app.quit();
    await sandbox.remove();
    await engine.stop();
  });
  await find(app.driver, '.book-list-item');
  // Tutorial and first-run set-up stored as done: the set-up's own engine
  // probes must not queue ahead of the requests under test.
  await storeAndReload(app.driver, { tutorial_completed: 'true', setup_completed: 'true' });
  return { driver: app.driver, engine };
}

// An AI request runs on the engine lane, never the window's: while the
// engine takes its time, the window paints, scrolls and answers clicks.
test('the window stays responsive while an AI request is in flight', async (t) => {
  // The answer comes after three seconds, and not before the test opens the gate.
  const gate = (folder) => path.join(folder, 'gate');
  const { driver, engine: slow } = await programWithEngine(
    t,
    (folder) => ({
      '/api/generate': [{
        delay_ms: 3000,
        wait_for_file: gate(folder),
        body: '{"response":"Faith is a hope for things not seen."}',
      }],
    }),
    // A request still held would keep the engine lane busy until the program ends.
    { beforeQuit: (engine) => writeFile(gate(engine.folder), '') },
  );
  const gatePath = gate(slow.folder);
  // A chapter longer than the window, to scroll while the request is held.
  await clickByText(driver, '.book-list-item-name', 'Alma');
  await clickByText(driver, '.chapter-grid-btn', '32');
  await waitForChapter(driver, 'Alma 32');

  await driver.executeScript(`
    window.__aiAnswer = undefined;
    window.__LECTARIA_BRIDGE__.invoke('ai_query', { prompt: 'What is faith?', contextBook: 'Alma', contextChapter: 32 })
      .then((value) => { window.__aiAnswer = { ok: value }; }, (error) => { window.__aiAnswer = { error }; });`);
  await waitUntil(async () => (await slow.requests()).length === 1, 'the request to reach the engine');

  // Paints: animation frames keep coming, and a screenshot renders.
  const frames = await driver.executeAsyncScript(`
    const done = arguments[arguments.length - 1];
    let count = 0;
    const tick = () => (++count === 10 ? done(count) : requestAnimationFrame(tick));
    requestAnimationFrame(tick);`);
  assert.equal(frames, 10);
  assert.ok((await driver.takeScreenshot()).length > 1000);

  // Scrolls: the chapter moves and reports its scroll.
  const scrolled = await driver.executeAsyncScript(`
    const done = arguments[arguments.length - 1];
    const scroller = [document.scrollingElement, ...document.querySelectorAll('*')].find((e) =>
      e.scrollHeight > e.clientHeight + 200 && (e === document.scrollingElement ||
        /auto|scroll/.test(getComputedStyle(e).overflowY)));
    if (!scroller) { done(-1); return; }
    (scroller === document.scrollingElement ? window : scroller)
      .addEventListener('scroll', () => done(scroller.scrollTop), { once: true });
    scroller.scrollTop = 150;`);
  assert.ok(scrolled > 0, `scrolled to ${scrolled}`);

  // Answers clicks: a book opens its chapter grid.
  await clickByText(driver, '.book-list-item-name', '1 Nephi');
  await findByText(driver, '.chapter-grid-title', '1 Nephi');

  // All of that happened while the engine still held the request.
  assert.equal(await driver.executeScript('return window.__aiAnswer'), null);
  await writeFile(gatePath, '');
  await waitUntil(async () => (await driver.executeScript('return window.__aiAnswer')) != null, 'the answer');
  const answer = await driver.executeScript('return window.__aiAnswer');
  assert.equal(answer.ok.model, 'mistral:7b');
  assert.equal(answer.ok.response, 'Faith is a hope for things not seen.');
  const [request] = await slow.requests();
  assert.equal(request.path, '/api/generate');
  assert.match(JSON.parse(request.body).prompt, /## Question:\nWhat is faith\?\n\n## Answer:$/);
});

test('a model download reports to the page through its events', async (t) => {
  const { driver, engine } = await programWithEngine(t, {
    '/api/pull': [{
      lines: [
        '{"status":"pulling manifest"}',
        '{"status":"downloading","completed":1572864,"total":4194304}',
        '{"status":"downloading","completed":1572864,"total":4194304}',
        '{"status":"success"}',
      ],
    }],
  });
  const listener = await driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     const bridge = window.__LECTARIA_BRIDGE__;
     window.__pull = [];
     const handler = bridge.registerCallback((delivered) => window.__pull.push(delivered.payload));
     bridge.invoke('plugin:event|listen', { event: 'ollama-pull-progress', target: { kind: 'Any' }, handler })
       .then(done, (error) => done({ error }));`,
  );
  assert.equal(typeof listener, 'number');
  assert.deepEqual(await invoke(driver, 'pull_ollama_model', { model: 'mistral:7b' }), {
    ok: { model: 'mistral:7b', status: 'pulling' },
  });
  const events = () => driver.executeScript('return window.__pull');
  await waitUntil(async () => (await events()).some((e) => e.message === 'Model ready!'), 'the last event');
  const event = (completed, message, percent, status, total) => ({ completed, message, percent, status, total });
  assert.deepEqual(await events(), [
    event(0, 'pulling manifest', 0, 'pulling manifest', 0),
    event(1572864, 'downloading \u2014 1 / 4 MB', 37, 'downloading', 4194304),
    event(0, 'success', 0, 'success', 0),
    event(0, 'Model ready!', 100, 'success', 0),
  ]);
  assert.deepEqual((await engine.requests()).map((r) => [r.path, r.body]), [['/api/pull', '{"name":"mistral:7b"}']]);
});
