// Where a chapter pick's time goes, on the real program: for the first pick
// after start and a few later ones, the page records (performance.now(), ms
// after the click) each command request and answer, the moment the chapter's
// verses are in the document, a forced style and layout of them (timed on its
// own), the next animation frame, the end of that frame's paint, every stretch
// in which the page's thread ran no timer for over 30 ms, every resource the
// page fetched in between, and the CPU time each thread of the program's
// processes spent from the click to the painted frame.
//
//   LECTARIA_BINARY=build-bench/lectaria xvfb-run -a -s "-screen 0 1600x1000x24" \
//     node bench/page/trace-first-pick.mjs [later picks]
import { readdir, readFile } from 'node:fs/promises';
import { launchApp, makeSandbox } from '../../tests/e2e/support/app.mjs';
import { descendants } from '../../tests/e2e/support/processes.mjs';
import { clickByText, find, findByText, waitFor } from '../../tests/e2e/support/page.mjs';

const laterPicks = Number(process.argv[2] ?? '3');
const BOOK = 'Psalms';
const CHAPTER = 119;
const HEADING = `${BOOK} ${CHAPTER}`;

const ARM = `
  const heading = arguments[0];
  const fontStates = () => [...document.fonts].map((face) => face.family + ' ' + face.weight + ' ' + face.style + ': ' + face.status);
  const trace = (window.__trace = { marks: [], fontsBefore: fontStates() });
  const mark = (what) => trace.marks.push([what, performance.now()]);
  const onRequest = (event) => mark('request ' + JSON.parse(event.detail).cmd);
  const onAnswer = (event) => mark('answer #' + JSON.parse(event.detail)[0]);
  document.addEventListener('lectaria:request', onRequest, true);
  document.addEventListener('lectaria:answer', onAnswer, true);
  // A timer chain shows whether the page's own thread is busy or waiting.
  const beat = () => {
    if (trace.done) return;
    const now = performance.now();
    if (trace.lastBeat !== undefined && now - trace.lastBeat > 30) mark('main thread was busy ' + (now - trace.lastBeat).toFixed(0) + ' ms until');
    trace.lastBeat = now;
    setTimeout(beat, 4);
  };
  document.querySelector('.chapter-grid').addEventListener('click', (event) => {
    trace.clicked = event.timeStamp;
    mark('click handler');
    beat();
  }, { capture: true, once: true });
  const observer = new MutationObserver(() => {
    const shown = document.querySelector('.verse-display .verse-header');
    if (shown?.textContent !== heading || !document.querySelector('.verse-line')) return;
    observer.disconnect();
    mark('verses in document');
    document.body.getBoundingClientRect();
    mark('style and layout forced');
    document.fonts.ready.then(() => mark('fonts ready')).then(() => requestAnimationFrame(() => {
      mark('animation frame');
      setTimeout(() => {
        mark('frame painted');
        document.removeEventListener('lectaria:request', onRequest, true);
        document.removeEventListener('lectaria:answer', onAnswer, true);
        trace.resources = performance.getEntriesByType('resource')
          .filter((entry) => entry.startTime >= trace.clicked)
          .map((entry) => [entry.name, entry.startTime, entry.duration]);
        trace.fontsAfter = fontStates();
        trace.done = true;
      });
    }));
  });
  observer.observe(document.body, { childList: true, subtree: true });`;

// CPU time (ms) of every thread of the program's processes, by process and thread name.
async function threadTimes(rootPid) {
  const times = new Map();
  const ticks = 1000 / 100;
  for (const pid of await descendants(rootPid)) {
    const processName = (await readFile(`/proc/${pid}/comm`, 'utf8').catch(() => '?')).trim();
    for (const tid of await readdir(`/proc/${pid}/task`).catch(() => [])) {
      const stat = await readFile(`/proc/${pid}/task/${tid}/stat`, 'utf8').catch(() => null);
      if (!stat) continue;
      const name = stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')'));
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      const key = `${processName}/${name}`;
      times.set(key, (times.get(key) ?? 0) + (Number(fields[11]) + Number(fields[12])) * ticks);
    }
  }
  return times;
}

async function tracePick(driver, rootPid) {
  await driver.executeScript(ARM, HEADING);
  const before = await threadTimes(rootPid);
  await clickByText(driver, '.chapter-grid-btn', String(CHAPTER));
  const trace = await waitFor(driver, 'the traced chapter', 'return window.__trace.done ? window.__trace : null');
  const after = await threadTimes(rootPid);
  trace.threads = [...after]
    .map(([key, time]) => [key, time - (before.get(key) ?? 0)])
    .filter(([, time]) => time > 0)
    .sort((a, b) => b[1] - a[1]);
  await new Promise((resolve) => setTimeout(resolve, 1000));
  trace.fontsLater = await driver.executeScript("return [...document.fonts].map((face) => face.family + ' ' + face.weight + ' ' + face.style + ': ' + face.status)");
  await clickByText(driver, '.breadcrumb-link', BOOK);
  await find(driver, '.chapter-grid');
  return trace;
}

function print(label, trace) {
  console.log(`\n${label}`);
  let previous = trace.clicked;
  for (const [what, at] of trace.marks) {
    console.log(`  ${(at - trace.clicked).toFixed(1).padStart(8)} ms  (+${(at - previous).toFixed(1).padStart(6)})  ${what}`);
    previous = at;
  }
  for (const [name, start, duration] of trace.resources) {
    console.log(`  fetched ${name} at ${(start - trace.clicked).toFixed(1)} ms, ${duration.toFixed(1)} ms`);
  }
  const loaded = trace.fontsAfter.filter((state, index) => state !== trace.fontsBefore[index]);
  console.log(`  fonts not loaded before: ${trace.fontsBefore.filter((state) => !state.endsWith('loaded')).join(', ') || 'none'}`);
  console.log(`  fonts loaded during the pick: ${loaded.join(', ') || 'none'}`);
  console.log(`  a second later: ${trace.fontsLater.filter((state, index) => state !== trace.fontsBefore[index]).join(', ') || 'none'}`);
  console.log(`  CPU by thread: ${trace.threads.map(([key, time]) => `${key} ${time.toFixed(0)}`).join(', ')}`);
}

const sandbox = await makeSandbox();
let app;
try {
  app = await launchApp(sandbox);
  const { driver } = app;
  if (process.env.TRACE_CSS) {
    await driver.executeScript("const s = document.createElement('style'); s.textContent = arguments[0]; document.head.append(s);", process.env.TRACE_CSS);
  }
  await clickByText(driver, '.volume-nav-tab', 'BIBLE');
  await clickByText(driver, '.book-list-item-name', BOOK);
  await findByText(driver, '.chapter-grid-title', BOOK);
  print('first pick', await tracePick(driver, app.driverPid));
  for (let pick = 1; pick <= laterPicks; pick += 1) print(`pick ${pick + 1}`, await tracePick(driver, app.driverPid));
} finally {
  await app?.quit();
  await sandbox.remove();
}
