import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { copyFile, mkdir } from 'node:fs/promises';
import path from 'node:path';
import { afterEach, beforeEach, test } from 'node:test';
import { binary, invoke, launchApp, makeSandbox } from './support/app.mjs';
import { x11Windows } from './support/x11.mjs';

let sandbox;

beforeEach(async () => {
  sandbox = await makeSandbox();
});

afterEach(async () => {
  await sandbox.remove();
});

// Runs the program directly (no WebDriver) until it ends.
function runProgram(program, env) {
  return new Promise((resolve, reject) => {
    const child = spawn(program, [], { env: { ...process.env, ...env }, stdio: ['ignore', 'pipe', 'pipe'] });
    let stdout = '';
    let stderr = '';
    child.stdout.on('data', (chunk) => (stdout += chunk));
    child.stderr.on('data', (chunk) => (stderr += chunk));
    child.once('error', reject);
    child.once('exit', (code, signal) => resolve({ code, signal, stdout, stderr }));
  });
}

test('without any content database start-up fails with the set-up hook\'s text', async () => {
  // A copy of the program far from any data folder finds no shipped database.
  const program = path.join(sandbox.root, 'install', 'bin', 'lectaria');
  await mkdir(path.dirname(program), { recursive: true });
  await copyFile(binary, program);
  const { code, stderr } = await runProgram(program, sandbox.env);
  assert.notEqual(code, 0);
  const lines = stderr.split('\n');
  assert.ok(
    lines.includes(
      'Failed to setup app: error encountered during setup hook: Database not found. Please reinstall the application.',
    ),
    stderr,
  );
  assert.ok(stderr.endsWith('\n'));
});

test('a second start without a session bus ends with a message and leaves the first alone', async () => {
  const first = await launchApp(sandbox);
  try {
    const second = await runProgram(binary, sandbox.env);
    assert.equal(second.code, 1);
    assert.equal(second.stderr, 'Lectaria is already running.\n');
    assert.ok(Array.isArray((await invoke(first.driver, 'get_books', { volume: 'pgp' })).ok));
  } finally {
    await first.quit();
  }
});

test('a second start on the same session bus hands over to the first window', async () => {
  const bus = spawn('dbus-daemon', ['--session', '--nofork', '--print-address=1'], { stdio: ['ignore', 'pipe', 'ignore'] });
  const address = await new Promise((resolve) => bus.stdout.once('data', (chunk) => resolve(String(chunk).trim())));
  const env = { ...sandbox.env, DBUS_SESSION_BUS_ADDRESS: address };
  const first = await launchApp(sandbox, { env: { DBUS_SESSION_BUS_ADDRESS: address } });
  try {
    const second = await runProgram(binary, env);
    assert.equal(second.code, 0);
    // It opened nothing: no clean-up, no database lines, no window of its own.
    assert.equal(second.stderr, '');
    assert.equal((await x11Windows()).filter((window) => window.title === 'Lectaria').length, 1);
    assert.ok(Array.isArray((await invoke(first.driver, 'get_books', { volume: 'pgp' })).ok));
  } finally {
    await first.quit();
    bus.kill();
  }
});

test('closing the window ends the program cleanly, even with commands still waiting', async () => {
  const app = await launchApp(sandbox);
  await app.driver.executeScript(`
    const bridge = window.__LECTARIA_BRIDGE__;
    bridge.invoke('plugin:test|hold');
    bridge.invoke('get_books', { volume: 'bom' });
    bridge.invoke('get_chapter', { book: 'Alma', chapter: 32 });`);
  assert.equal(await app.quit(), 0);
});
