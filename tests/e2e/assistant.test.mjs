import assert from 'node:assert/strict';
import { writeFile } from 'node:fs/promises';
import path from 'node:path';
import { test } from 'node:test';
import { launchApp, makeSandbox, waitUntil } from './support/app.mjs';
import { startFakeEngine } from './support/fake-engine.mjs';
import { clickByText, find, findByText, waitForChapter } from './support/page.mjs';

// An AI request runs on the command thread, never the window's: while the
// engine takes its time, the window paints, scrolls and answers clicks.
test('the window stays responsive while an AI request is in flight', async (t) => {
  // The answer comes after three seconds, and not before the test opens the gate.
  const slow = await startFakeEngine((folder) => ({
    '/api/generate': [{
      delay_ms: 3000,
      wait_for_file: path.join(folder, 'gate'),
      body: '{"response":"Faith is a hope for things not seen."}',
    }],
  }));
  const gatePath = path.join(slow.folder, 'gate');
  const sandbox = await makeSandbox();
  const app = await launchApp(sandbox, { env: { LECTARIA_TEST_OLLAMA_PORT: String(slow.port) } });
  t.after(async () => {
    // A request still held would keep the program's command thread, and its exit, waiting.
    await writeFile(gatePath, '');
    await app.quit();
    await sandbox.remove();
    await slow.stop();
  });
  const { driver } = app;
  await find(driver, '.book-list-item');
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
