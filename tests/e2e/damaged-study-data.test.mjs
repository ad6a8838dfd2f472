import assert from 'node:assert/strict';
import { randomBytes } from 'node:crypto';
import { readdir, rename, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { test } from 'node:test';
import { invoke } from './support/app.mjs';
import { dataFolder, prepareWorkingCopy, startProgram, waitForToast } from './support/page.mjs';

// Study data as an older version kept it, in the backup of the last refresh.
const STUDY_DATA = `
CREATE TABLE highlights (id INTEGER PRIMARY KEY, verse_id INTEGER NOT NULL, color TEXT NOT NULL);
INSERT INTO highlights VALUES (3, 1, 'gold');
CREATE TABLE notes (id INTEGER PRIMARY KEY, verse_id INTEGER NOT NULL, text TEXT NOT NULL);
INSERT INTO notes VALUES (5, 1, 'first'), (9, 2, 'second');
CREATE TABLE reading_progress (id INTEGER PRIMARY KEY, volume_abbr TEXT NOT NULL, book_title TEXT NOT NULL,
                               chapter INTEGER NOT NULL);
INSERT INTO reading_progress VALUES (1, 'bom', 'Alma', 32);`;

test('a damaged working copy is replaced, and the page tells once what came back and where the damaged file is', async (t) => {
  let folder;
  const program = await startProgram(t, {
    prepare: async (sandbox) => {
      folder = dataFolder(sandbox);
      await prepareWorkingCopy(sandbox, STUDY_DATA);
      await rename(path.join(folder, 'lectaria.db'), path.join(folder, 'lectaria.db.backup'));
      await writeFile(path.join(folder, 'lectaria.db'), randomBytes(50000));
    },
  });
  const [kept] = (await readdir(folder)).filter((name) => /^lectaria\.db\.damaged-\d{8}-\d{6}$/.test(name));
  assert.ok(kept);
  const notice =
    'Your study data was damaged. Recovered 1 highlight, 2 notes and 1 reading-progress entry. ' +
    `The damaged file was kept as ${path.join(folder, kept)}`;
  assert.equal(await waitForToast(program.driver, notice), 'toast toast-error');

  // Told once: the page has taken the notice, and the next start is clean.
  assert.deepEqual(await invoke(program.driver, 'take_recovery_notice', {}), { ok: null });
  await program.restart();
  assert.deepEqual(await invoke(program.driver, 'take_recovery_notice', {}), { ok: null });
  const { ok: notes } = await invoke(program.driver, 'get_all_notes', {});
  assert.deepEqual(notes.map((note) => [note.id, note.text]).sort(), [
    [5, 'first'],
    [9, 'second'],
  ]);
  assert.deepEqual(
    (await readdir(folder)).filter((name) => name.startsWith('lectaria.db.damaged-')),
    [kept],
  );
});
