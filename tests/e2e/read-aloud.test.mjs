import assert from 'node:assert/strict';
import { chmod, mkdir, readFile, stat, symlink, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { test } from 'node:test';
import { binary, invoke, waitUntil } from './support/app.mjs';
import { search, startProgram, waitForChapter } from './support/page.mjs';

// The program's own "say" (espeak-ng and sox) speaks; a fake player records
// what it is asked to play and takes a moment over each file.
async function prepareVoices(sandbox) {
  const voices = path.join(sandbox.root, 'voices');
  await mkdir(voices);
  await symlink(path.join(path.dirname(binary), 'voice-programs', 'say'), path.join(voices, 'say'));
  const player = path.join(voices, 'afplay');
  await writeFile(
    player,
    `#!/bin/sh\necho "$1 $2 $3 $(wc -c < "$3")" >> "${path.join(sandbox.root, 'played')}"\nsleep 0.5\n`,
  );
  await chmod(player, 0o755);
  sandbox.env.LECTARIA_TEST_VOICE_PROGRAMS = voices;
  sandbox.env.LECTARIA_TEST_CHUNK_DIR = path.join(sandbox.root, 'chunks');
}

test('reading a chapter aloud marks each verse in turn and stops marking at the end', async (t) => {
  const program = await startProgram(t, { prepare: prepareVoices });
  const { driver, sandbox } = program;
  await search(driver, '1 Nephi 1');
  await waitForChapter(driver, '1 Nephi 1');
  // Every change of the marked verse, as verse numbers (null: none marked).
  await driver.executeScript(`
    window.__marked = [];
    const note = () => {
      const current = document.querySelector('.verse-reading-current')?.dataset.verseNumber ?? null;
      if (window.__marked.at(-1) !== current) window.__marked.push(current);
    };
    new MutationObserver(note).observe(document.body, { subtree: true, attributes: true, attributeFilter: ['class'] });`);

  const verses = await driver.executeScript(
    `return [...document.querySelectorAll('.verse-line')].slice(0, 3)
       .map((line) => ({ id: Number(line.dataset.verseId), text: line.dataset.verseText }));`,
  );
  assert.equal(verses.length, 3);
  assert.deepEqual(await invoke(driver, 'read_aloud_verses', { verses, rate: 175, voice: 'Samantha' }), { ok: null });
  assert.deepEqual(await invoke(driver, 'is_reading', {}), { ok: { paused: false, playing: true } });

  await waitUntil(
    async () => (await driver.executeScript('return window.__marked')).length === 4,
    'the marks of three verses and their end',
  );
  assert.deepEqual(await driver.executeScript('return window.__marked'), ['1', '2', '3', null]);
  await waitUntil(async () => (await invoke(driver, 'is_reading', {})).ok.playing === false, 'the reading to end');

  const chunks = path.join(sandbox.root, 'chunks');
  const played = (await readFile(path.join(sandbox.root, 'played'), 'utf8')).trim().split('\n');
  assert.equal(played.length, 3);
  played.forEach((line, index) => {
    const [flag, speed, file, bytes] = line.split(' ');
    assert.deepEqual([flag, speed, file], ['-r', '1.00', path.join(chunks, `chunk_000${index}.aiff`)]);
    assert.ok(Number(bytes) > 256, line);
  });
  await assert.rejects(stat(chunks), { code: 'ENOENT' });
});
