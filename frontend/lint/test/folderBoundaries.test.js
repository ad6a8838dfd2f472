// The page's own lint rule, run through the page's lint set-up on small
// sources placed in the page's folders: a forbidden import is reported, an
// allowed one is not.
import assert from 'node:assert/strict';
import { readdirSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { test } from 'node:test';
import { ESLint } from 'eslint';

const pageFolder = fileURLToPath(new URL('../..', import.meta.url));
const eslint = new ESLint({ cwd: pageFolder, overrideConfigFile: 'lint/eslint.config.js' });

/** The folder-boundary messages for one source placed at `file` (below the page folder). */
async function boundaryMessages(file, source) {
  const [result] = await eslint.lintText(source, { filePath: `${pageFolder}/${file}` });
  return result.messages
    .filter((message) => message.ruleId === 'page/folder-boundaries')
    .map((message) => message.message);
}

const shared = [
  "import { showToast } from '../ui/toast';",
  "import { CommandClient } from '../api/commands';",
  "import { verseLabel } from '../shared/labels';",
  "import { CloseIcon } from '../icons/icons';",
  "import '../styles/index.css';",
].join('\n');

// [what, where the source lies, the source, the start of the expected report or null when allowed]
const cases = [
  [
    "a feature reaching another feature's module",
    'src/search/Fixture.ts',
    "import { HYMNS_TAB } from '../browse/tabs';",
    "Import browse through its index ('../browse'), not its module tabs",
  ],
  [
    "a feature re-exporting another feature's module",
    'src/study/Fixture.ts',
    "export { colorHex } from '../reader/highlightColors';",
    'Import reader through its index',
  ],
  [
    "a feature loading another feature's module later",
    'src/settings/Fixture.ts',
    "void import('../readaloud/ReadAloud');",
    'Import readaloud through its index',
  ],
  [
    'a feature reaching a module by a longer way round',
    'src/reader/deep/Fixture.ts',
    "import type { Theme } from '../../settings/SettingsPanel';",
    'Import settings through its index',
  ],
  ['a feature importing app/', 'src/journey/Fixture.ts', "import { App } from '../app/App';", 'Only the page start'],
  ['a feature importing app/ itself', 'src/home/Fixture.ts', "import * as app from '../app';", 'Only the page start'],
  [
    "app/ reaching a feature's module",
    'src/app/Fixture.ts',
    "import { StudyView } from '../study/StudyView';",
    'Import study through its index',
  ],
  ['ui/ importing a feature', 'src/ui/Fixture.ts', "import { HYMNS_TAB } from '../browse';", 'The shared folder ui/'],
  ['api/ importing app/', 'src/api/Fixture.ts', "import { App } from '../app/App';", 'The shared folder api/'],
  [
    'a feature importing one that imports it (reader/ and study/, a circle)',
    'src/reader/Fixture.ts',
    "import { StudyView } from '../study';",
    "reader/ comes before study/ in the features' order",
  ],
  [
    'a feature re-exporting a later feature',
    'src/readaloud/Fixture.ts',
    "export * from '../settings/index';",
    "readaloud/ comes before settings/ in the features' order",
  ],
  [
    'a folder the order does not name importing a feature',
    'src/calendar/Fixture.ts',
    "import { colorHex } from '../reader';",
    "calendar/ has no place in the features' order",
  ],
  [
    'a feature importing a folder the order does not name',
    'src/reader/Fixture.ts',
    "import { Calendar } from '../calendar';",
    "calendar/ has no place in the features' order",
  ],
  [
    "a feature importing another feature's index",
    'src/search/Fixture.ts',
    "import { HYMNS_TAB, type TabKey } from '../browse';",
    null,
  ],
  ['a feature naming the index file', 'src/study/Fixture.ts', "import { colorHex } from '../reader/index';", null],
  [
    'a feature importing its own modules',
    'src/reader/Fixture.ts',
    "import { colorHex } from './highlightColors';",
    null,
  ],
  ['a feature importing the shared folders', 'src/reader/Fixture.ts', shared, null],
  ["app/ importing a feature's index", 'src/app/Fixture.ts', "import { StudyView } from '../study';", null],
  ['the page start importing app/', 'src/main.tsx', "import { App } from './app/App';", null],
  ['a test reaching a module', 'test/fixture.test.ts', "import { HYMNS_TAB } from '../src/browse/tabs';", null],
  ['a package', 'src/reader/Fixture.ts', "import { useState } from 'preact/hooks';", null],
];

for (const [what, file, source, expected] of cases) {
  test(`${what}: ${expected === null ? 'allowed' : 'reported'}`, async () => {
    const messages = await boundaryMessages(file, source);
    if (expected === null) {
      assert.deepEqual(messages, []);
    } else {
      assert.equal(messages.length, 1, `one report for ${source}, got ${JSON.stringify(messages)}`);
      assert.ok(messages[0].startsWith(expected), messages[0]);
    }
  });
}

test("the features' order names every feature folder of the page, and only those", async () => {
  const config = await eslint.calculateConfigForFile(`${pageFolder}/src/reader/Fixture.ts`);
  const [, { shared, features }] = config.rules['page/folder-boundaries'];
  const folders = readdirSync(`${pageFolder}/src`, { withFileTypes: true })
    .filter((entry) => entry.isDirectory() && entry.name !== 'app' && !shared.includes(entry.name))
    .map((entry) => entry.name);
  assert.deepEqual([...features].sort(), folders.sort());
});
