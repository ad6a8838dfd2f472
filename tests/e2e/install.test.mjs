// The installed program, not the build tree's: `cmake --install` into a
// temporary prefix, then that copy starts on an empty data folder.
import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import { access, mkdtemp, readFile, realpath, rm, stat } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import { By, until } from 'selenium-webdriver';
import { binary, invoke, launchApp, makeSandbox } from './support/app.mjs';
import { x11Windows } from './support/x11.mjs';

const run = promisify(execFile);
const buildFolder = path.dirname(binary);
const sourceFolder = fileURLToPath(new URL('../..', import.meta.url));
let prefix;
let installed;

before(async () => {
  prefix = await mkdtemp(path.join(os.tmpdir(), 'lectaria-install-'));
  // Stripped, as the Debian package is.
  await run('cmake', ['--install', buildFolder, '--prefix', prefix, '--strip']);
  installed = path.join(prefix, 'bin', 'lectaria');
});

after(async () => {
  await rm(prefix, { recursive: true, force: true });
});

const exists = (file) =>
  access(file).then(
    () => true,
    () => false,
  );

test('the install puts every file in its XDG place', async () => {
  for (const file of [
    'bin/lectaria',
    'share/lectaria/data/lectaria.db',
    'share/applications/org.lectaria.Lectaria.desktop',
    'share/metainfo/org.lectaria.Lectaria.metainfo.xml',
    'share/icons/hicolor/scalable/apps/org.lectaria.Lectaria.svg',
    'share/icons/hicolor/128x128/apps/org.lectaria.Lectaria.png',
    'share/lectaria/screenshots/home-light.png',
    'share/lectaria/services/piper-tts/server.py',
    'libexec/lectaria/voice-programs/say',
    'libexec/lectaria/voice-programs/afplay',
    'libexec/lectaria/voice-programs/xcode-select',
  ]) {
    assert.ok(await exists(path.join(prefix, file)), file);
  }
});

// A path of the machine that built it means nothing on a user's machine,
// except to whoever makes a folder by that name there.
test('the installed program holds no path of the source or build tree', async () => {
  const program = await readFile(installed);
  const folders = [sourceFolder, await realpath(sourceFolder), path.resolve(buildFolder), await realpath(buildFolder)];
  for (const folder of new Set(folders)) {
    const bare = folder.replace(/\/+$/, '');
    assert.equal(program.indexOf(Buffer.from(bare)), -1, `the installed program names ${bare}`);
  }
});

test('the installed program copies its database, shows the library, and a second start hands over', async () => {
  const sandbox = await makeSandbox();
  const bus = spawn('dbus-daemon', ['--session', '--nofork', '--print-address=1'], { stdio: ['ignore', 'pipe', 'ignore'] });
  const address = await new Promise((resolve) => bus.stdout.once('data', (chunk) => resolve(String(chunk).trim())));
  const env = { LECTARIA_BINARY: installed, DBUS_SESSION_BUS_ADDRESS: address };
  const app = await launchApp(sandbox, { env });
  try {
    await app.driver.wait(until.elementLocated(By.css('.book-list-item')), 15000);
    const workingCopy = path.join(sandbox.env.XDG_DATA_HOME, 'org.lectaria.Lectaria', 'lectaria.db');
    assert.ok((await stat(workingCopy)).size > 1_000_000);
    const books = (await invoke(app.driver, 'get_books', { volume: 'bom' })).ok;
    assert.equal(books[0].title, '1 Nephi');
    // With no voice server the voice list comes from the installed "say".
    const voices = (await invoke(app.driver, 'list_voices', {})).ok;
    assert.equal(voices.length, 7, JSON.stringify(voices));

    const second = await new Promise((resolve, reject) => {
      const child = spawn(installed, [], { env: { ...process.env, ...sandbox.env, ...env }, stdio: 'ignore' });
      child.once('error', reject);
      child.once('exit', (code) => resolve(code));
    });
    assert.equal(second, 0);
    assert.equal((await x11Windows()).filter((window) => window.title === 'Lectaria').length, 1);
  } finally {
    await app.quit();
    bus.kill();
    await sandbox.remove();
  }
});
