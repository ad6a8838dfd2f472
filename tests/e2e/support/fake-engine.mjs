// Our fake AI engine (tests/fakes/fake_ollama, the same program the C++ tests
// use) on a free loopback port, for the real program to talk to.
import { spawn } from 'node:child_process';
import { chmod, mkdir, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';

const program = process.env.LECTARIA_FAKE_OLLAMA;
if (!program) throw new Error('LECTARIA_FAKE_OLLAMA must name the fake engine built with the tests');

/**
 * Starts the fake with a script (request path → answers), or with the script
 * that `script(folder)` makes (to name gate files in the fake's own folder);
 * resolves once it listens, on `port` or on any free one.
 */
export async function startFakeEngine(script, { port = 0 } = {}) {
  const folder = await mkdtemp(path.join(os.tmpdir(), 'lectaria-fake-engine-'));
  if (typeof script === 'function') script = script(folder);
  const scriptFile = path.join(folder, 'script.json');
  const log = path.join(folder, 'requests.log');
  await writeFile(scriptFile, JSON.stringify(script));
  await writeFile(log, '');
  const child = spawn(program, ['--port', String(port), '--script', scriptFile, '--log', log], {
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  const exited = new Promise((resolve) => child.once('exit', resolve));
  const listening = await new Promise((resolve, reject) => {
    let output = '';
    child.stdout.on('data', (chunk) => {
      output += chunk;
      if (output.includes('\n')) resolve(Number(output.trim()));
    });
    child.once('exit', (code) => reject(new Error(`the fake engine ended with ${code}`)));
  });
  return {
    port: listening,
    folder,
    /** Every request received so far: {method, path, headers, body}. */
    async requests() {
      const text = await readFile(log, 'utf8');
      return text.split('\n').filter(Boolean).map((line) => JSON.parse(line));
    },
    async stop() {
      child.kill();
      await exited;
      await rm(folder, { recursive: true, force: true });
    },
  };
}

/**
 * An "ollama" program that does nothing, in a folder of its own under `root`;
 * resolves to a PATH with that folder first, on which the engine counts as
 * installed.
 */
export async function pathWithEngineInstalled(root) {
  const bin = path.join(root, 'bin');
  await mkdir(bin);
  await writeFile(path.join(bin, 'ollama'), '#!/bin/sh\nexit 0\n');
  await chmod(path.join(bin, 'ollama'), 0o755);
  return `${bin}:${process.env.PATH}`;
}
