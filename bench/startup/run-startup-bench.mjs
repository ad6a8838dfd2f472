// Start-up benchmark: first contentful paint and total memory (PSS and USS of
// the UI process and WebKit's web and network processes) of the program against
// an empty WebKitGTK page started the same way (under WebKitWebDriver), runs
// interleaved in one session; reports medians and ratios. PSS shares the
// libraries among the processes that map them; USS counts only the pages no
// other process maps, so it is what the program alone would give back.
//
// Needs a Release test build of the program (-DLECTARIA_TEST_BUILD=ON: both are
// started through WebDriver) and the baseline from this folder's CMakeLists.txt:
//   LECTARIA_BINARY=build-bench/lectaria xvfb-run -a -s "-screen 0 1600x1000x24" \
//     node bench/startup/run-startup-bench.mjs build-bench-startup/empty-page [runs]
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { binary, launchApp, makeSandbox } from '../../tests/e2e/support/app.mjs';
import { descendants } from '../../tests/e2e/support/processes.mjs';

const [baselineArgument, runsArgument = '9'] = process.argv.slice(2);
if (!baselineArgument) {
  console.error('usage: run-startup-bench.mjs <empty-page binary> [runs]');
  process.exit(2);
}
const baseline = path.resolve(baselineArgument);
const runs = Number(runsArgument);
// Memory is read once the page has settled after its first paint.
const SETTLE_MS = 3000;

// PSS and USS (private clean + private dirty) of one process, in kB.
async function memoryKilobytes(pid) {
  try {
    const rollup = await readFile(`/proc/${pid}/smaps_rollup`, 'utf8');
    const field = (name) => Number(new RegExp(`^${name}:\\s+(\\d+) kB`, 'm').exec(rollup)[1]);
    return { pss: field('Pss'), uss: field('Private_Clean') + field('Private_Dirty') };
  } catch {
    return { pss: 0, uss: 0 };
  }
}

async function processKind(pid) {
  const name = (await readFile(`/proc/${pid}/comm`, 'utf8').catch(() => '?')).trim();
  if (name.startsWith('WebKitWebProces')) return 'web';
  if (name.startsWith('WebKitNetworkPr')) return 'network';
  return 'ui';
}

async function measure({ sandbox, program, browserName }) {
  const app = await launchApp(sandbox, { program, browserName });
  try {
    const paintedAt = await app.driver.wait(
      () =>
        app.driver.executeScript(`
          const paint = performance.getEntriesByType('paint').find((entry) => entry.name === 'first-contentful-paint');
          return paint ? performance.timeOrigin + paint.startTime : null;`),
      30000,
    );
    await new Promise((resolve) => setTimeout(resolve, SETTLE_MS));
    const byProcess = {};
    let uss = 0;
    for (const pid of await descendants(app.driverPid)) {
      const name = await processKind(pid);
      const memory = await memoryKilobytes(pid);
      byProcess[name] = (byProcess[name] ?? 0) + memory.pss;
      uss += memory.uss;
    }
    const pss = Object.values(byProcess).reduce((sum, kilobytes) => sum + kilobytes, 0);
    return { fcp: paintedAt - app.startedAt, pss, uss, byProcess };
  } finally {
    await app.quit();
  }
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

const subjects = [
  { name: 'lectaria', program: path.resolve(binary), browserName: 'Lectaria', sandbox: await makeSandbox(), samples: [] },
  { name: 'empty page', program: baseline, browserName: 'EmptyPage', sandbox: await makeSandbox(), samples: [] },
];
try {
  // The first start of each copies its files into place: warm up, then measure.
  for (const subject of subjects) await measure(subject);
  for (let run = 0; run < runs; run += 1) {
    for (const subject of run % 2 ? [...subjects].reverse() : subjects) {
      subject.samples.push(await measure(subject));
    }
  }
} finally {
  for (const subject of subjects) await subject.sandbox.remove();
}

const mib = (kilobytes) => (kilobytes / 1024).toFixed(1).padStart(6);
const summary = subjects.map((subject) => {
  const kinds = Object.keys(subject.samples[0].byProcess).sort();
  return {
    name: subject.name,
    fcp: median(subject.samples.map((sample) => sample.fcp)),
    pss: median(subject.samples.map((sample) => sample.pss)),
    uss: median(subject.samples.map((sample) => sample.uss)),
    byProcess: kinds.map((kind) => `${kind} ${mib(median(subject.samples.map((sample) => sample.byProcess[kind] ?? 0)))}`),
  };
});
const [app, empty] = summary;
console.log(`${runs} runs of each, interleaved, after one warm-up start; medians`);
for (const row of summary) {
  console.log(
    `${row.name.padEnd(10)}  FCP ${row.fcp.toFixed(0).padStart(5)} ms   PSS ${mib(row.pss)} MiB  (${row.byProcess.join(', ')})   USS ${mib(row.uss)} MiB`,
  );
}
const ratio = (key) => `${(app[key] / empty[key]).toFixed(2)}x`;
console.log(`ratios      FCP ${ratio('fcp')}   PSS ${ratio('pss')}   USS ${ratio('uss')}   (budgets 1.2x, goals 1.15x)`);
