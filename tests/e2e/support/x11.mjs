// Top-level windows on the X display, as the X server knows them.
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';

const run = promisify(execFile);

// [{title, width, height}] of every named window.
export async function x11Windows() {
  const { stdout } = await run('xwininfo', ['-root', '-tree']);
  const windows = [];
  for (const line of stdout.split('\n')) {
    const match = /^\s*0x[0-9a-f]+ "(.*)": \(.*\)\s+(\d+)x(\d+)[+-]/.exec(line);
    if (match) windows.push({ title: match[1], width: Number(match[2]), height: Number(match[3]) });
  }
  return windows;
}
