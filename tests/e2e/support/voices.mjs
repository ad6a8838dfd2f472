// The voice programs a test's program finds first on its PATH, and the chunk
// folder it reads aloud from, both inside the test's sandbox.
import { chmod, mkdir, symlink, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { binary } from './app.mjs';

/**
 * A `prepare` step for `startProgram`: the project's own "say" and
 * "xcode-select" speak and check, and a player that plays nothing records
 * what it is asked to play in <sandbox>/played (its arguments and the file's
 * size, one line each) and takes `seconds` over each file. The player is one
 * process whose command line names "afplay" and the file, as the real one's
 * does, so the program's clean-up finds it.
 */
export function voicePrograms({ seconds }) {
  return async (sandbox) => {
    const folder = path.join(sandbox.root, 'voices');
    await mkdir(folder);
    for (const program of ['say', 'xcode-select']) {
      await symlink(path.join(path.dirname(binary), 'voice-programs', program), path.join(folder, program));
    }
    const player = path.join(folder, 'afplay');
    await writeFile(
      player,
      `#!/usr/bin/python3
import os, sys, time
with open(${JSON.stringify(path.join(sandbox.root, 'played'))}, "a") as played:
    played.write(" ".join(sys.argv[1:4] + [str(os.path.getsize(sys.argv[3]))]) + "\\n")
time.sleep(${seconds})
`,
    );
    await chmod(player, 0o755);
    sandbox.env.LECTARIA_TEST_VOICE_PROGRAMS = folder;
    sandbox.env.LECTARIA_TEST_CHUNK_DIR = path.join(sandbox.root, 'chunks');
  };
}
