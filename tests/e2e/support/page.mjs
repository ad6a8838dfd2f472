// Driving the page of the real program: a program on folders of its own for
// one test, a prepared working copy of the content database, waiting for what
// the page shows, and screenshots kept in the build folder.
import { execFile } from 'node:child_process';
import { copyFile, mkdir, stat, utimes, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { promisify } from 'node:util';
import { By, until } from 'selenium-webdriver';
import { binary, invoke, launchApp, makeSandbox } from './app.mjs';

const run = promisify(execFile);
const TIMEOUT_MS = 15000;

// The program finds its shipped database under its own folder in the build tree.
const shippedDatabase = path.join(path.dirname(binary), 'data', 'lectaria.db');
const screenshotFolder = path.join(path.dirname(binary), 'e2e-screenshots');

export const dataFolder = (sandbox) => path.join(sandbox.env.XDG_DATA_HOME, 'org.lectaria.Lectaria');

/**
 * Puts a copy of the shipped database, changed by the SQL text, in place as
 * the working copy. It is given a time not older than the shipped file's, so
 * the program keeps it instead of refreshing it from the shipped one.
 */
export async function prepareWorkingCopy(sandbox, sql) {
  const folder = dataFolder(sandbox);
  await mkdir(folder, { recursive: true });
  const workingCopy = path.join(folder, 'lectaria.db');
  await copyFile(shippedDatabase, workingCopy);
  await run('sqlite3', [workingCopy, sql]);
  const shipped = (await stat(shippedDatabase)).mtime;
  const now = new Date();
  const time = now > shipped ? now : shipped;
  await utimes(workingCopy, time, time);
}

/** The page has started once its first book list is shown. */
const pageReady = (driver) => driver.wait(until.elementLocated(By.css('.book-list-item')), TIMEOUT_MS);

/**
 * Ends the tutorial that a first start shows over the page, as a user's Skip
 * does, so the page beneath takes clicks. The card slides in: the click waits
 * until it has come to rest, or it may land beside the button.
 */
export async function skipTutorial(driver) {
  const skip = await driver.wait(until.elementLocated(By.css('.tutorial-skip')), TIMEOUT_MS);
  await driver.wait(
    () =>
      driver.executeScript(
        "return document.querySelector('.tutorial-overlay')?.getAnimations({ subtree: true }).length === 0",
      ),
    TIMEOUT_MS,
    'waiting for the tutorial to come to rest',
  );
  await skip.click();
  await driver.wait(until.stalenessOf(skip), TIMEOUT_MS);
}

/**
 * Ends the first-run set-up that follows the tutorial on a first start, as the
 * user's "Continue in Background" or "Skip for Now" does (both store it as
 * done). Its phase may change under the click, so the click is the page's own.
 */
export async function dismissFirstRun(driver) {
  await driver.wait(
    () =>
      driver.executeScript(
        `const overlay = document.querySelector('.first-run-overlay');
         return overlay !== null && overlay.getAnimations({ subtree: true }).length === 0 &&
           overlay.querySelector('.first-run-btn-ghost') !== null`,
      ),
    TIMEOUT_MS,
    'waiting for the first-run set-up to come to rest',
  );
  await driver.executeScript("document.querySelector('.first-run-overlay .first-run-btn-ghost').click()");
  await driver.wait(
    () => driver.executeScript("return document.querySelector('.first-run-overlay') === null"),
    TIMEOUT_MS,
    'waiting for the first-run set-up to go',
  );
}

/** What a first start shows over the page, ended as a user would: the tutorial, then the first-run set-up. */
export async function skipFirstStart(driver) {
  await skipTutorial(driver);
  await dismissFirstRun(driver);
}

/**
 * The program started for one test on folders of its own (`prepare` may fill
 * them first); `restart` ends it and starts it again on the same folders.
 * The first start's tutorial and first-run set-up are skipped unless `keepTutorial` is set.
 * Everything ends with the test.
 */
export async function startProgram(t, { prepare, keepTutorial = false } = {}) {
  const sandbox = await makeSandbox();
  const program = { sandbox };
  t.after(async () => {
    try {
      await program.app?.quit();
    } finally {
      await sandbox.remove();
    }
  });
  const launch = async () => {
    program.app = await launchApp(sandbox);
    program.driver = program.app.driver;
    await pageReady(program.driver);
  };
  program.restart = async () => {
    // The program serves study commands in arrival order: once this one is answered,
    // every save the page sent before it has been made.
    await invoke(program.driver, 'get_reading_progress', {});
    const running = program.app;
    program.app = undefined;
    await running.quit();
    await launch();
  };
  if (prepare) await prepare(sandbox);
  await launch();
  if (!keepTutorial) await skipFirstStart(program.driver);
  return program;
}

export const find = (driver, css) => driver.wait(until.elementLocated(By.css(css)), TIMEOUT_MS, `waiting for ${css}`);

/** The first element matching the selector whose trimmed text content is `text`, once there is one. */
export function findByText(driver, css, text) {
  return driver.wait(
    () =>
      driver.executeScript(
        'return [...document.querySelectorAll(arguments[0])].find((e) => e.textContent.trim() === arguments[1]) ?? null',
        css,
        text,
      ),
    TIMEOUT_MS,
    `waiting for ${css} reading "${text}"`,
  );
}

export const clickByText = async (driver, css, text) => (await findByText(driver, css, text)).click();

/** The trimmed text contents of every element matching the selector, in document order. */
export const texts = (driver, css) =>
  driver.executeScript('return [...document.querySelectorAll(arguments[0])].map((e) => e.textContent.trim())', css);

/** Waits until the script (given `args`) answers a truthy value, and returns that value. */
export const waitFor = (driver, what, script, ...args) =>
  driver.wait(() => driver.executeScript(script, ...args), TIMEOUT_MS, `waiting for ${what}`);

/**
 * Waits until a verse the reader was asked to bring into view has flashed and
 * the smooth scroll to it has come to rest: a click sent while the content
 * still moves may land beside its target.
 */
export async function waitForVerseInView(driver) {
  await find(driver, '.verse-flash');
  await driver.wait(
    () =>
      driver.executeAsyncScript(`
        const done = arguments[arguments.length - 1];
        const area = document.querySelector('.app-content');
        const before = area.scrollTop;
        requestAnimationFrame(() => requestAnimationFrame(() => done(area.scrollTop === before)));`),
    TIMEOUT_MS,
    'waiting for the scroll to the verse to come to rest',
  );
}

/**
 * Stores the entries in the page's local storage and reloads the page; returns
 * once the new document shows its book list. The old document stays until the
 * new one replaces it, and the new one renders only once its faces have loaded,
 * so a book list found too early could be the old one's.
 */
export async function storeAndReload(driver, entries) {
  await driver.executeScript(
    `for (const [key, value] of Object.entries(arguments[0])) localStorage.setItem(key, value);
     window.lectariaOldDocument = true;
     location.reload();`,
    entries,
  );
  await driver.wait(
    () =>
      driver
        .executeScript("return !window.lectariaOldDocument && document.querySelector('.book-list-item') !== null")
        // A script sent while the documents change places may fail: ask again.
        .catch(() => false),
    TIMEOUT_MS,
    'waiting for the reloaded page',
  );
}

/** Waits until the texts of the selector's elements equal `expected`. */
export async function waitForTexts(driver, css, expected) {
  try {
    await driver.wait(async () => JSON.stringify(await texts(driver, css)) === JSON.stringify(expected), TIMEOUT_MS);
  } catch {
    // The comparison shows what was there instead.
  }
  return texts(driver, css);
}

/** The chapter shown in the reader, as its heading reads ("Alma 32"), once that chapter is there. */
export const waitForChapter = (driver, heading) => findByText(driver, '.verse-display .verse-header', heading);

/** Types into the search input and presses Enter. */
export async function search(driver, query) {
  const input = await find(driver, '.search-input');
  await input.clear();
  await input.sendKeys(query, '\uE007');
}

export const verseLine = (driver, number) => find(driver, `.verse-line[data-verse-number="${number}"]`);

/** Waits for a toast with the text and answers its classes. */
export const waitForToast = (driver, text) =>
  waitFor(
    driver,
    `the toast "${text}"`,
    'return [...document.querySelectorAll(".toast")].find((e) => e.textContent === arguments[0])?.className ?? null',
    text,
  );

// An empty box laid out for a moment: a repaint that changes no pixel.
const REPAINT_SOON = `setTimeout(() => {
  const box = document.createElement('div');
  box.style.cssText = 'position: fixed; left: 0; top: 0; width: 1px; height: 1px; pointer-events: none';
  document.body.append(box);
  setTimeout(() => box.remove(), 500);
}, 50);`;

/**
 * Saves what the window shows as <build>/e2e-screenshots/<name>.png. The view
 * paints in software, and WebKit takes the screenshot when it next paints, so
 * the page is made to repaint (nothing visible) just after the request.
 */
export async function saveScreenshot(driver, name) {
  await driver.executeScript(REPAINT_SOON);
  await mkdir(screenshotFolder, { recursive: true });
  await writeFile(path.join(screenshotFolder, `${name}.png`), await driver.takeScreenshot(), 'base64');
}

/**
 * Saves what the window shows in the light and the dark theme at each of the
 * widths, as <name>-<theme>-<width>.png; the window and the theme are put back
 * afterwards.
 */
export async function saveScreenshots(driver, name, widths = [1200, 700, 520]) {
  const window = driver.manage().window();
  const { width, height } = await window.getRect();
  const theme = await driver.executeScript("return document.documentElement.getAttribute('data-theme')");
  try {
    for (const shown of ['light', 'dark']) {
      await driver.executeScript("document.documentElement.setAttribute('data-theme', arguments[0])", shown);
      for (const shownWidth of widths) {
        await window.setRect({ width: shownWidth, height });
        await waitFor(driver, `a window ${shownWidth} px wide`, 'return innerWidth === arguments[0]', shownWidth);
        await saveScreenshot(driver, `${name}-${shown}-${shownWidth}`);
      }
    }
  } finally {
    await window.setRect({ width, height });
    await driver.executeScript("document.documentElement.setAttribute('data-theme', arguments[0])", theme);
  }
}
