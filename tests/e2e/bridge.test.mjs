import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { test } from 'node:test';
import { invoke, programForFile, waitUntil } from './support/app.mjs';

const program = programForFile();

test('invoke resolves with the command\'s JSON answer', async () => {
  const answer = await invoke(program.app.driver, 'get_books', { volume: 'bom' });
  assert.ok(Array.isArray(answer.ok), JSON.stringify(answer));
  assert.deepEqual(answer.ok[0], {
    book_order: 1,
    id: 67,
    num_chapters: 22,
    title: '1 Nephi',
    volume_title: 'Book of Mormon',
  });
});

test('invoke rejects with the error text as a string', async () => {
  const cases = [
    [
      'get_chapter',
      { book: 'Alma', chapter: '32' },
      'invalid args `chapter` for command `get_chapter`: invalid type: string "32", expected i64',
    ],
    ['get_chapter', { chapter: 32 }, 'invalid args `book` for command `get_chapter`: command get_chapter missing required key book'],
    ['get_chapters', {}, 'Command get_chapters not found'],
    ['Get_chapter', { book: 'Alma', chapter: 32 }, 'Command Get_chapter not found'],
    ['plugin:nothing|here', {}, 'Command plugin:nothing|here not found'],
  ];
  for (const [cmd, args, text] of cases) {
    assert.deepEqual(await invoke(program.app.driver, cmd, args), { error: text }, cmd);
  }
});

test('a request nested deeper than 128 levels is refused and the next one is answered', async () => {
  const answer = await program.app.driver.executeAsyncScript(
    `const done = arguments[0];
     let deep = [];
     for (let level = 0; level < 1000; level++) deep = [deep];
     window.__LECTARIA_BRIDGE__.invoke('get_books', { volume: deep }).then((ok) => done({ ok }), (error) => done({ error }));`,
  );
  assert.deepEqual(answer, { error: 'Malformed request: nested more than 128 levels deep' });
  const next = await invoke(program.app.driver, 'get_books', { volume: 'bom' });
  assert.ok(Array.isArray(next.ok), JSON.stringify(next));
});

// Registers a listener like the page's event layer does; its deliveries land in window.__received[label].
function listen(label, event) {
  return program.app.driver.executeAsyncScript(
    `const [label, event, done] = arguments;
     const bridge = window.__LECTARIA_BRIDGE__;
     window.__received ??= {};
     window.__received[label] = [];
     const handler = bridge.registerCallback((delivered) => window.__received[label].push(delivered));
     bridge.invoke('plugin:event|listen', { event, target: { kind: 'Any' }, handler }).then(done, (error) => done({ error }));`,
    label,
    event,
  );
}

const received = (label) => program.app.driver.executeScript('return window.__received[arguments[0]]', label);

test('an emitted event reaches every listener until it stops listening', async () => {
  const first = await listen('first', 'tts-verse-playing');
  const second = await listen('second', 'tts-verse-playing');
  assert.equal(typeof first, 'number');
  assert.notEqual(first, second);

  const payload = { verseId: 7, verseIndex: 0, totalVerses: 3 };
  assert.deepEqual(await invoke(program.app.driver, 'plugin:test|emit', { event: 'tts-verse-playing', payload }), { ok: null });
  await waitUntil(async () => (await received('second')).length === 1, 'the delivery');
  assert.deepEqual(await received('first'), [{ event: 'tts-verse-playing', id: first, payload }]);
  assert.deepEqual(await received('second'), [{ event: 'tts-verse-playing', id: second, payload }]);

  await program.app.driver.executeAsyncScript(
    `const [event, eventId, done] = arguments;
     window.__LECTARIA_BRIDGE__.unregisterListener(event, eventId);
     window.__LECTARIA_BRIDGE__.invoke('plugin:event|unlisten', { event, eventId }).then(done);`,
    'tts-verse-playing',
    first,
  );
  await invoke(program.app.driver, 'plugin:test|emit', { event: 'tts-verse-playing', payload: { verseId: null } });
  // Deliveries go out in listener order: once the second has it, the first would have too.
  await waitUntil(async () => (await received('second')).length === 2, 'the second delivery');
  assert.equal((await received('first')).length, 1);
});

test('a delivery that arrives after the page removed its listener is dropped', async () => {
  const eventId = await listen('late', 'tts-setup-progress');
  const watcher = await listen('watcher', 'tts-setup-progress');
  assert.equal(typeof watcher, 'number');
  // Removed locally only: the shell still delivers, the page must drop it.
  await program.app.driver.executeScript(
    'window.__LECTARIA_BRIDGE__.unregisterListener(arguments[0], arguments[1])',
    'tts-setup-progress',
    eventId,
  );
  await invoke(program.app.driver, 'plugin:test|emit', { event: 'tts-setup-progress', payload: { stage: 'done' } });
  await waitUntil(async () => (await received('watcher')).length === 1, 'the watcher\'s delivery');
  assert.deepEqual(await received('late'), []);
});

test('commands of one lane run one at a time in arrival order while the window stays responsive', async () => {
  await program.app.driver.executeScript(`
    const bridge = window.__LECTARIA_BRIDGE__;
    window.__order = [];
    const record = (label) => () => window.__order.push(label);
    bridge.invoke('plugin:test|hold').then(record('hold'));
    bridge.invoke('get_books', { volume: 'nt' }).then(record('get_books'));
    bridge.invoke('get_chapters', {}).catch(record('not found'));`);
  // The library lane is held: the main thread still serves the page and the driver.
  const listener = await listen('meanwhile', 'ollama-pull-progress');
  assert.equal(typeof listener, 'number');
  assert.equal(await program.app.driver.getTitle(), 'Lectaria');
  assert.deepEqual(await program.app.driver.executeScript('return window.__order'), []);

  await invoke(program.app.driver, 'plugin:test|release');
  await waitUntil(async () => (await program.app.driver.executeScript('return window.__order')).length === 3, 'the commands');
  assert.deepEqual(await program.app.driver.executeScript('return window.__order'), ['hold', 'get_books', 'not found']);
});

test('"plugin:shell|open" hands only http and https addresses to the browser', async () => {
  const refused = [
    ['file:///etc/passwd', 'Not allowed to open file:///etc/passwd: only http:// and https:// addresses are opened'],
    ['mailto:a@b', 'Not allowed to open mailto:a@b: only http:// and https:// addresses are opened'],
    ['HTTPS://example.org/', 'Not allowed to open HTTPS://example.org/: only http:// and https:// addresses are opened'],
    [' https://example.org/', 'Not allowed to open  https://example.org/: only http:// and https:// addresses are opened'],
    ['https://example.org/a b', 'Not allowed to open an address with spaces or control characters'],
    ['https://example.org/\n--new-window', 'Not allowed to open an address with spaces or control characters'],
    [`https://example.org/${'a'.repeat(2029)}`, 'Not allowed to open an address of more than 2048 characters'],
  ];
  for (const [address, text] of refused) {
    assert.deepEqual(await invoke(program.app.driver, 'plugin:shell|open', { path: address }), { error: text }, address);
  }
  assert.deepEqual(await invoke(program.app.driver, 'plugin:shell|open', { path: 'https://example.org/a', with: 'firefox' }), {
    error: 'Opening with a named program is not allowed',
  });
  assert.deepEqual(await invoke(program.app.driver, 'plugin:shell|open', {}), {
    error: 'invalid args `path` for command `plugin:shell|open`: command plugin:shell|open missing required key path',
  });

  const opened = ['https://www.churchofjesuschrist.org/study/general-conference', 'http://example.org/talk?id=1'];
  for (const address of opened) {
    assert.deepEqual(await invoke(program.app.driver, 'plugin:shell|open', { path: address }), { ok: null }, address);
  }
  const recorded = await readFile(path.join(program.sandbox.root, 'opened-urls'), 'utf8');
  assert.deepEqual(recorded.trimEnd().split('\n'), opened);
});
