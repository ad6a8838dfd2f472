// Page benchmark: the time from picking a chapter in the chapter grid to the
// rendered chapter, for the longest one (Psalms 119, 176 verses), on the real
// program with the shipped database. One program, a first pick, then `runs`
// picks, each back from the grid; reports the first pick and the median of
// the others (the web view's first few layouts of the chapter are slower).
//
// A pick is timed from the click event's time stamp (the real pointer click
// sent through WebDriver) to the end of the first frame after the chapter's
// heading and verses are in the document and the fonts they use have loaded.
//
// Needs a Release test build of the program (-DLECTARIA_TEST_BUILD=ON):
//   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DLECTARIA_TEST_BUILD=ON
//   ninja -C build-bench
//   LECTARIA_BINARY=build-bench/lectaria xvfb-run -a -s "-screen 0 1600x1000x24" \
//     node bench/page/run-page-bench.mjs [runs]
import { launchApp, makeSandbox } from '../../tests/e2e/support/app.mjs';
import { clickByText, find, findByText, skipFirstStart, waitFor } from '../../tests/e2e/support/page.mjs';

const runs = Number(process.argv[2] ?? '15');
const BOOK = 'Psalms';
const CHAPTER = 119;
const HEADING = `${BOOK} ${CHAPTER}`;

// Arms the page: the click on the grid and the frame that shows the chapter
// land in window.__pick.
const ARM = `
  const heading = arguments[0];
  const pick = (window.__pick = {});
  document.querySelector('.chapter-grid').addEventListener('click', (event) => (pick.clicked = event.timeStamp),
    { capture: true, once: true });
  const observer = new MutationObserver(() => {
    const shown = document.querySelector('.verse-display .verse-header');
    if (shown?.textContent !== heading || !document.querySelector('.verse-line')) return;
    observer.disconnect();
    // Rendered means painted in its own faces, not in a fallback face waiting for them.
    document.fonts.ready.then(() => requestAnimationFrame(() => setTimeout(() => (pick.rendered = performance.now()))));
  });
  observer.observe(document.body, { childList: true, subtree: true });`;

async function timePick(driver) {
  await driver.executeScript(ARM, HEADING);
  await clickByText(driver, '.chapter-grid-btn', String(CHAPTER));
  const pick = await waitFor(driver, 'the rendered chapter', 'return window.__pick.rendered ? window.__pick : null');
  const verses = await driver.executeScript("return document.querySelectorAll('.verse-line').length");
  if (verses !== 176) throw new Error(`${HEADING} showed ${verses} verses`);
  // Back to the grid for the next pick.
  await clickByText(driver, '.breadcrumb-link', BOOK);
  await find(driver, '.chapter-grid');
  return pick.rendered - pick.clicked;
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

const sandbox = await makeSandbox();
let app;
const samples = [];
let first;
try {
  app = await launchApp(sandbox);
  const { driver } = app;
  await skipFirstStart(driver);
  await clickByText(driver, '.volume-nav-tab', 'BIBLE');
  await clickByText(driver, '.book-list-item-name', BOOK);
  await findByText(driver, '.chapter-grid-title', BOOK);
  first = await timePick(driver);
  for (let run = 0; run < runs; run += 1) samples.push(await timePick(driver));
} finally {
  await app?.quit();
  await sandbox.remove();
}

const ms = (value) => `${value.toFixed(0)} ms`;
console.log(`${HEADING}: chapter pick to rendered chapter`);
console.log(`first pick ${ms(first)}; then ${runs} picks: ${samples.map((value) => value.toFixed(0)).join(' ')}`);
console.log(`median ${ms(median(samples))}   min ${ms(Math.min(...samples))}   max ${ms(Math.max(...samples))}`);
