import { readFileSync } from 'node:fs';
import { beforeEach, describe, expect, it } from 'vitest';
import { CommandClient } from '../src/api/commands';
import { installBridge, type FakeBridge } from './fakeBridge';

/**
 * The page's command wrappers checked against the command table as the
 * program describes it (`lectaria-ipc --describe`). ctest passes the file the
 * build wrote; without it (a page-only run) there is nothing to check against.
 */
const tableFile = process.env.LECTARIA_COMMAND_TABLE;

interface DescribedCommand {
  name: string;
  args: Array<{ key: string; kind: string }>;
  injected: string[];
}

/** The shell's own commands, which the program's table does not hold. */
const shellCommands: Record<string, { command: string; keys: string[] }> = {
  openUrl: { command: 'plugin:shell|open', keys: ['path', 'with'] },
};

/** Commands of the table that no view calls, so the page has no wrapper for them. */
const unwrapped = ['get_verse', 'search_talks', 'read_aloud', 'ai_explain', 'tts_status'];

/** A value of each argument kind, distinct per position so that a swapped pair shows. */
function sampleValue(kind: string, position: number): unknown {
  switch (kind) {
    case 'integer':
      return 10 + position;
    case 'optional integer':
      return 20 + position;
    case 'text':
    case 'optional text':
      return `text ${position}`;
    case 'optional float':
      return 1.5 + position;
    case 'verse list':
      return [{ id: position, text: 'verse' }];
    default:
      throw new Error(`The table names an argument kind this check does not know: ${kind}`);
  }
}

/** Wrappers are named after their commands: getBooks wraps get_books. */
const commandOf = (wrapper: string) => wrapper.replace(/[A-Z]/g, (letter) => `_${letter.toLowerCase()}`);

type Wrapper = (...args: unknown[]) => Promise<unknown>;
const wrappers = Object.entries(CommandClient as unknown as Record<string, Wrapper>);

describe.skipIf(!tableFile)('CommandClient against the program\'s command table', () => {
  const table: DescribedCommand[] = tableFile ? JSON.parse(readFileSync(tableFile, 'utf8')).commands : [];
  const byName = new Map(table.map((command) => [command.name, command]));
  const programWrappers = wrappers.filter(([wrapper]) => !(wrapper in shellCommands));
  let bridge: FakeBridge;

  beforeEach(() => {
    bridge = installBridge(new Proxy({}, { get: () => () => null }));
  });

  it.each(programWrappers)('%s sends its command with every argument under its key', async (wrapper, call) => {
    const command = byName.get(commandOf(wrapper));
    expect(command, `${wrapper} names no command of the table`).toBeDefined();
    const values = command!.args.map(({ kind }, position) => sampleValue(kind, position));
    // Every parameter a wrapper takes is one of the command's arguments, in declared order.
    expect(call.length).toBe(command!.args.length);
    await call(...values);
    const sent = Object.fromEntries(command!.args.map(({ key }, position) => [key, values[position]]));
    expect(bridge.calls).toEqual([{ cmd: command!.name, args: sent }]);
  });

  it.each(Object.entries(shellCommands))('%s calls its shell command, which the table does not hold', async (wrapper, { command, keys }) => {
    const call = (CommandClient as unknown as Record<string, Wrapper>)[wrapper];
    const values = keys.map((key) => `${key} value`);
    await call(...values);
    expect(bridge.calls).toEqual([{ cmd: command, args: Object.fromEntries(keys.map((key, i) => [key, values[i]])) }]);
    expect(byName.has(command)).toBe(false);
  });

  it('leaves only the commands no view calls without a wrapper', () => {
    const wrapped = new Set(programWrappers.map(([wrapper]) => commandOf(wrapper)));
    const withoutWrapper = table.map((command) => command.name).filter((name) => !wrapped.has(name));
    expect(withoutWrapper.sort()).toEqual([...unwrapped].sort());
  });
});
