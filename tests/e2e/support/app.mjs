// Starts the real program under WebKitWebDriver in a sandbox of its own (home
// folder, XDG folders, no session bus) and drives its page.
import { spawn } from 'node:child_process';
import { mkdir, mkdtemp, readFile, rm } from 'node:fs/promises';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { after, before } from 'node:test';
import { fileURLToPath } from 'node:url';
import { Builder, Capabilities } from 'selenium-webdriver';
import { alive, descendants } from './processes.mjs';

export const binary = process.env.LECTARIA_BINARY;
if (!binary) throw new Error('LECTARIA_BINARY must name the program built with LECTARIA_TEST_BUILD=ON');

export async function makeSandbox() {
  const root = await mkdtemp(path.join(os.tmpdir(), 'lectaria-e2e-'));
  const folder = async (name, mode) => {
    const made = path.join(root, name);
    await mkdir(made, { recursive: true, mode });
    return made;
  };
  const env = {
    HOME: await folder('home'),
    XDG_DATA_HOME: await folder('data'),
    XDG_CACHE_HOME: await folder('cache'),
    XDG_CONFIG_HOME: await folder('config'),
    XDG_RUNTIME_DIR: await folder('runtime', 0o700),
    // No session bus: the program must keep to one instance without one.
    DBUS_SESSION_BUS_ADDRESS: `unix:path=${path.join(root, 'no-session-bus')}`,
    NO_AT_BRIDGE: '1',
    LECTARIA_TEST_OPENED_URLS: path.join(root, 'opened-urls'),
    LECTARIA_TEST_REFUSED_NAVIGATIONS: path.join(root, 'refused-navigations'),
    // The first of the ten ports the program looks for its voice server on:
    // free now, and no other test's.
    LECTARIA_TEST_VOICE_PORT: String(await freePort()),
  };
  return { root, env, remove: () => rm(root, { recursive: true, force: true }) };
}

/** A loopback port free right now; nothing listens on it once this answers. */
export function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

function accepting(port) {
  return new Promise((resolve) => {
    const socket = net.connect(port, '127.0.0.1');
    socket.once('connect', () => {
      socket.destroy();
      resolve(true);
    });
    socket.once('error', () => resolve(false));
  });
}

export async function waitUntil(condition, what) {
  for (let attempt = 0; attempt < 300; attempt += 1) {
    if (await condition()) return;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  throw new Error(`gave up waiting for ${what}`);
}

const recordExit = fileURLToPath(new URL('record-exit.sh', import.meta.url));

// The program started by WebKitWebDriver, its page loaded. By default it runs
// under a wrapper that records its exit status; `program` starts another
// program directly instead (the benchmark's baseline), which names its
// automation sessions `browserName`.
export async function launchApp(sandbox, { env = {}, program, browserName = 'Lectaria' } = {}) {
  const port = await freePort();
  const exitStatusFile = path.join(sandbox.root, 'exit-status');
  await rm(exitStatusFile, { force: true });
  const driverProcess = spawn('WebKitWebDriver', [`--port=${port}`], {
    env: { ...process.env, ...sandbox.env, ...env, LECTARIA_EXIT_STATUS: exitStatusFile },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let output = '';
  driverProcess.stdout.on('data', (chunk) => (output += chunk));
  driverProcess.stderr.on('data', (chunk) => (output += chunk));
  const exited = new Promise((resolve) => driverProcess.once('exit', resolve));
  await waitUntil(() => accepting(port), 'WebKitWebDriver');

  const capabilities = new Capabilities({
    browserName,
    'webkitgtk:browserOptions': { binary: program ?? recordExit, args: [] },
  });
  // The driver starts the program when asked for the session.
  const startedAt = Date.now();
  const driver = await new Builder()
    .usingServer(`http://127.0.0.1:${port}`)
    .withCapabilities(capabilities)
    .build();
  await driver.wait(async () => (await driver.executeScript('return document.readyState')) === 'complete', 30000);
  const programProcesses = await descendants(driverProcess.pid);
  return {
    driver,
    driverPid: driverProcess.pid,
    startedAt,
    output: () => output,
    // Ends the WebDriver session, which closes the window, and waits until the
    // program and its web processes are gone; the program's exit status.
    async quit() {
      try {
        await driver.quit();
      } finally {
        await waitUntil(async () => !(await Promise.all(programProcesses.map(alive))).some(Boolean), 'the program to end');
        driverProcess.kill();
        await exited;
      }
      return program ? undefined : Number(await readFile(exitStatusFile, 'utf8'));
    },
  };
}

// Calls the page bridge's invoke; the outcome as {ok: value} or {error: text}.
export function invoke(driver, cmd, args) {
  return driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     window.__LECTARIA_BRIDGE__.invoke(arguments[0], arguments[1]).then(
       (value) => done({ ok: value }),
       (error) => done({ error }));`,
    cmd,
    args,
  );
}

// One program for all tests of a file: started before the first, ended after the last.
export function programForFile() {
  const session = {};
  before(async () => {
    session.sandbox = await makeSandbox();
    session.app = await launchApp(session.sandbox);
  });
  after(async () => {
    await session.app?.quit();
    await session.sandbox?.remove();
  });
  return session;
}
