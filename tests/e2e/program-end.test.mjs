// The reader while the assistant waits on the AI engine, and the program's end
// with an engine call pending or a reading playing: the window's close and
// SIGTERM each end the program and everything it started within a second.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { chmod, mkdir, readFile, stat, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { test } from 'node:test';
import { binary, invoke, launchApp, makeSandbox, waitUntil } from './support/app.mjs';
import { startFakeEngine } from './support/fake-engine.mjs';
import { alive, descendants } from './support/processes.mjs';
import { clickByText, dataFolder, find, findByText, storeAndReload, waitForChapter } from './support/page.mjs';
import { voicePrograms } from './support/voices.mjs';

// The engine takes 30 s over every answer.
const SLOW_ENGINE = {
  '/api/tags': [{ body: '{"models":[{"name":"mistral:7b"}]}' }],
  '/api/generate': [{ delay_ms: 30000, body: '{"response":"Late."}' }],
};

/** The program on folders of its own; `prepare` may fill them first. Ends with the test. */
async function startProgram(t, { engine, prepare } = {}) {
  const sandbox = await makeSandbox();
  if (engine) sandbox.env.LECTARIA_TEST_OLLAMA_PORT = String(engine.port);
  if (prepare) await prepare(sandbox);
  const program = { sandbox, app: await launchApp(sandbox) };
  t.after(async () => {
    try {
      await program.app?.quit();
    } finally {
      await sandbox.remove();
    }
  });
  await find(program.app.driver, '.book-list-item');
  // Tutorial and first-run set-up stored as done: their engine probes stay out of the way.
  await storeAndReload(program.app.driver, { tutorial_completed: 'true', setup_completed: 'true' });
  return program;
}

/** Another process holding the database's write lock until `release` is called. */
async function holdWriteLock(database) {
  const holder = spawn(
    'python3',
    ['-c', 'import sqlite3, sys\ndb = sqlite3.connect(sys.argv[1], isolation_level=None)\ndb.execute("BEGIN IMMEDIATE")\nprint("locked", flush=True)\nsys.stdin.read()\n', database],
    { stdio: ['pipe', 'pipe', 'inherit'] },
  );
  await new Promise((resolve, reject) => {
    holder.stdout.once('data', resolve);
    holder.once('exit', (code) => reject(new Error(`the lock holder ended with ${code}`)));
  });
  return { release: () => holder.stdin.end() };
}

test('a chapter opens at once while a translation meets another process\'s write lock', async (t) => {
  const engine = await startFakeEngine({
    '/api/tags': [{ body: '{"models":[{"name":"mistral:7b"}]}' }],
    '/api/generate': [{ echo_verses: true }],
  });
  t.after(() => engine.stop());
  const { app, sandbox } = await startProgram(t, { engine });
  const { driver } = app;
  const lock = await holdWriteLock(path.join(dataFolder(sandbox), 'lectaria.db'));
  t.after(() => lock.release());
  await driver.executeScript(`
    window.__translated = undefined;
    window.__LECTARIA_BRIDGE__.invoke('translate_chapter', { book: 'Alma', chapter: 32, targetLanguage: 'Spanish' })
      .then((value) => { window.__translated = { ok: value }; }, (error) => { window.__translated = { error }; });`);
  await waitUntil(async () => (await engine.requests()).some((r) => r.path === '/api/generate'), 'the translation to reach the engine');
  const started = Date.now();
  const chapter = await invoke(driver, 'get_chapter', { book: 'Alma', chapter: 32 });
  const took = Date.now() - started;
  t.diagnostic(`Alma 32 read ${took} ms after the engine answered the translation`);
  assert.ok(chapter.ok.length > 20);
  assert.ok(took < 2000, `${took} ms`);
  await waitUntil(() => driver.executeScript('return window.__translated != null'), 'the translation');
  const { ok: translated } = await driver.executeScript('return window.__translated');
  assert.equal(translated.from_cache, false);
  assert.equal(translated.translations[0].translated_text, translated.translations[0].translated_text.toUpperCase());
});

const askTheAssistant = (driver) =>
  driver.executeScript(`
    window.__answer = undefined;
    window.__LECTARIA_BRIDGE__.invoke('ai_query', { prompt: 'What is faith?' })
      .then((value) => { window.__answer = { ok: value }; }, (error) => { window.__answer = { error }; });`);

test('a chapter opens at once while the assistant waits 30 s for its answer', async (t) => {
  const engine = await startFakeEngine(SLOW_ENGINE);
  t.after(() => engine.stop());
  const { app } = await startProgram(t, { engine });
  const { driver } = app;
  await askTheAssistant(driver);
  await waitUntil(async () => (await engine.requests()).some((r) => r.path === '/api/generate'), 'the question to reach the engine');

  await clickByText(driver, '.book-list-item-name', 'Alma');
  const chapterButton = await findByText(driver, '.chapter-grid-btn', '32');
  const started = Date.now();
  await chapterButton.click();
  await waitForChapter(driver, 'Alma 32');
  const took = Date.now() - started;
  t.diagnostic(`Alma 32 shown ${took} ms after the click, the assistant still waiting`);
  assert.ok(took < 2000, `${took} ms`);
  assert.equal(await driver.executeScript('return window.__answer'), null);
});

/** The program's own process among the driver's descendants. */
async function programPid(app) {
  for (const pid of await descendants(app.driverPid)) {
    const commandLine = await readFile(`/proc/${pid}/cmdline`, 'utf8').catch(() => '');
    if (commandLine.split('\0')[0] === binary) return pid;
  }
  throw new Error('the program is not running');
}

const commandLine = (pid) => readFile(`/proc/${pid}/cmdline`, 'utf8').then((text) => text.split('\0').join(' '), () => '');

/**
 * Ends the program as `how` says and checks that it and every process below
 * it (the web processes, curl, the player) are gone within a second, that no
 * player is left anywhere, and that the chunk folder is gone; a second start
 * right after shows its window.
 */
async function expectCleanEnd(t, program, how, { children }) {
  const { app, sandbox } = program;
  const pid = await programPid(app);
  const everything = [pid, ...(await descendants(pid))];
  const names = await Promise.all(everything.map(commandLine));
  for (const child of children) {
    assert.ok(names.some((name) => name.includes(child)), `${child} runs before the end: ${names.join('; ')}`);
  }
  const started = Date.now();
  if (how === 'SIGTERM') process.kill(pid, 'SIGTERM');
  else app.driver.quit().catch(() => {});
  await waitUntil(async () => !(await Promise.all(everything.map(alive))).some(Boolean), 'the program and its children to end');
  const took = Date.now() - started;
  t.diagnostic(`${how}: the program and its ${everything.length - 1} descendants gone after ${took} ms`);
  assert.ok(took < 1000, `${took} ms`);
  // Its wrapper writes down how it ended.
  const exitStatus = path.join(sandbox.root, 'exit-status');
  await waitUntil(() => stat(exitStatus).then(() => true, () => false), 'the exit status');
  assert.equal(Number(await readFile(exitStatus, 'utf8')), 0);
  await assert.rejects(stat(path.join(sandbox.root, 'chunks')), { code: 'ENOENT' });
  // Its driver goes too.
  await app.quit().catch(() => {});

  program.app = await launchApp(sandbox);
  await find(program.app.driver, '.book-list-item');
}

for (const how of ['the window\'s close', 'SIGTERM']) {
  test(`${how} ends the program within a second while an AI answer is pending`, async (t) => {
    const engine = await startFakeEngine(SLOW_ENGINE);
    t.after(() => engine.stop());
    const program = await startProgram(t, { engine, prepare: voicePrograms({ seconds: 60 }) });
    await askTheAssistant(program.app.driver);
    await waitUntil(async () => (await engine.requests()).some((r) => r.path === '/api/generate'), 'the question to reach the engine');
    await expectCleanEnd(t, program, how, { children: ['curl'] });
  });

  test(`${how} ends the program within a second while a reading plays`, async (t) => {
    const program = await startProgram(t, { prepare: voicePrograms({ seconds: 60 }) });
    const { driver } = program.app;
    const verses = [{ id: 1, text: 'In the beginning God created the heaven and the earth.' }];
    assert.deepEqual(await invoke(driver, 'read_aloud_verses', { verses }), { ok: null });
    await waitUntil(() => stat(path.join(program.sandbox.root, 'played')).then(() => true, () => false), 'the player');
    await expectCleanEnd(t, program, how, { children: ['afplay'] });
  });
}

/** A `prepare` step: a "pkill" first on the PATH the program is given, which notes its start and never ends. */
async function hangingPkill(sandbox) {
  const folder = path.join(sandbox.root, 'bin');
  await mkdir(folder);
  const pkill = path.join(folder, 'pkill');
  await writeFile(pkill, `#!/bin/sh\necho "$@" >> ${JSON.stringify(path.join(sandbox.root, 'pkill-ran'))}\nexec sleep 600\n`);
  await chmod(pkill, 0o755);
  sandbox.env.PATH = `${folder}:${process.env.PATH}`;
}

test('SIGTERM ends the program within a second while its pkill hangs', async (t) => {
  const program = await startProgram(t, {
    prepare: async (sandbox) => {
      await voicePrograms({ seconds: 60 })(sandbox);
      await hangingPkill(sandbox);
    },
  });
  const verses = [{ id: 1, text: 'In the beginning God created the heaven and the earth.' }];
  assert.deepEqual(await invoke(program.app.driver, 'read_aloud_verses', { verses }), { ok: null });
  await waitUntil(() => stat(path.join(program.sandbox.root, 'played')).then(() => true, () => false), 'the player');
  await expectCleanEnd(t, program, 'SIGTERM', { children: ['afplay'] });
  assert.match(await readFile(path.join(program.sandbox.root, 'pkill-ran'), 'utf8'), /afplay/);
});
