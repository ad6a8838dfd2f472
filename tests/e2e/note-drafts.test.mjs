// A note being typed is never dropped without the user's word: Escape, a
// click elsewhere, another chapter, another view and the window's close keep
// its text, or ask "Discard changes?" first, on the real program.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { readFile, stat } from 'node:fs/promises';
import path from 'node:path';
import { test } from 'node:test';
import { promisify } from 'node:util';
import { Key } from 'selenium-webdriver';
import { contrastFaults, settled } from './support/contrast.mjs';
import { binary, waitUntil } from './support/app.mjs';
import { alive, descendants } from './support/processes.mjs';
import { x11Windows } from './support/x11.mjs';
import { clickByText, find, findByText, saveScreenshots, startProgram, verseLine, waitFor, waitForChapter } from './support/page.mjs';

const TYPED = 'The word is good, for it beginneth to enlarge my soul.';

/** The note editor's text, the question it asks (or null) and the chapter shown. */
const editorState = (driver) =>
  driver.executeScript(`return {
    text: document.querySelector('.note-editor textarea')?.value ?? null,
    question: document.querySelector('.note-editor-confirm-text')?.textContent ?? null,
    chapter: document.querySelector('.verse-display .verse-header')?.textContent ?? null,
  }`);

async function openAlma32FromTheBooks(driver) {
  await clickByText(driver, '.book-list-item-name', 'Alma');
  await clickByText(driver, '.chapter-grid-btn', '32');
  await waitForChapter(driver, 'Alma 32');
}

async function typeNote(driver, verse) {
  await (await verseLine(driver, verse)).click();
  await (await find(driver, '.verse-toolbar [title="Add note"]')).click();
  const area = await find(driver, '.note-editor textarea');
  await area.sendKeys(TYPED);
  return area;
}

const asked = (driver) => findByText(driver, '.note-editor-confirm-text', 'Discard changes?');

/** What reads below its contrast now, in each theme. */
async function contrastInBothThemes(driver) {
  const faults = [];
  for (const theme of ['light', 'dark']) {
    await driver.executeScript("document.documentElement.setAttribute('data-theme', arguments[0])", theme);
    await settled(driver);
    for (const fault of (await contrastFaults(driver, { disabledRatio: 3 })).faults) faults.push(`${theme}: ${fault}`);
  }
  await driver.executeScript("document.documentElement.setAttribute('data-theme', 'light')");
  return faults;
}

test('a typed note outlives Escape, clicks elsewhere and steps away until the user discards it', async (t) => {
  const { driver } = await startProgram(t);
  await openAlma32FromTheBooks(driver);
  const area = await typeNote(driver, 21);

  // Escape asks; Escape again (or Keep Editing) goes back to the text.
  await area.sendKeys(Key.ESCAPE);
  await asked(driver);
  assert.deepEqual(await editorState(driver), { text: TYPED, question: 'Discard changes?', chapter: 'Alma 32' });
  assert.deepEqual(await contrastInBothThemes(driver), []);
  await saveScreenshots(driver, 'note-discard-question', [1200, 360]);
  await driver.switchTo().activeElement().sendKeys(Key.ESCAPE);
  await waitFor(driver, 'the question gone', "return document.querySelector('.note-editor-confirm') === null");
  assert.equal(await driver.executeScript('return document.activeElement.className'), 'note-editor-textarea');

  // Clicks elsewhere in the reader, in the sidebar's title, on the page's heading.
  await (await verseLine(driver, 22)).click();
  await (await find(driver, '.verse-header')).click();
  await (await find(driver, '.book-list-title')).click();
  assert.deepEqual(await editorState(driver), { text: TYPED, question: null, chapter: 'Alma 32' });

  // Another chapter, another book, another view: each asks and stays until answered.
  const steps = [
    ['the next chapter', () => clickByText(driver, '.chapter-nav-btn', 'Next Chapter →')],
    ['another book', () => clickByText(driver, '.book-list-item-name', 'Helaman')],
    ['My Study', async () => (await find(driver, '.header-btn[title="My Study"]')).click()],
    ['a search', async () => (await find(driver, '.search-input')).sendKeys('Mosiah 2', Key.ENTER)],
  ];
  for (const [name, step] of steps) {
    await step();
    await asked(driver);
    assert.deepEqual(await editorState(driver), { text: TYPED, question: 'Discard changes?', chapter: 'Alma 32' }, name);
    await clickByText(driver, '.note-editor-confirm button', 'Keep Editing');
  }

  // Discarding lets the step go on, and the text goes with the editor.
  await clickByText(driver, '.chapter-nav-btn', 'Next Chapter →');
  await asked(driver);
  await clickByText(driver, '.note-editor-confirm button', 'Discard');
  await waitForChapter(driver, 'Alma 33');
  assert.equal(await driver.executeScript("return document.querySelector('.note-editor')"), null);
});

test('Escape closes an untouched note editor at once, and saving keeps the note', async (t) => {
  const { driver } = await startProgram(t);
  await openAlma32FromTheBooks(driver);
  await (await verseLine(driver, 21)).click();
  await (await find(driver, '.verse-toolbar [title="Add note"]')).click();
  await (await find(driver, '.note-editor textarea')).sendKeys(Key.ESCAPE);
  await waitFor(driver, 'the editor gone', "return document.querySelector('.note-editor') === null");

  await typeNote(driver, 21);
  await clickByText(driver, '.note-editor-btn', 'Save');
  await waitFor(driver, 'the note marker', 'return document.querySelector(\'.verse-line[data-verse-number="21"] .note-marker\') !== null');
  // Reopened unchanged, it closes at once again; the chapter changes without a question.
  await (await find(driver, '.note-marker')).click();
  await find(driver, '.note-editor-delete');
  assert.deepEqual(await contrastInBothThemes(driver), []);
  await (await find(driver, '.note-editor textarea')).sendKeys(Key.ESCAPE);
  await waitFor(driver, 'the editor gone', "return document.querySelector('.note-editor') === null");
  await clickByText(driver, '.chapter-nav-btn', 'Next Chapter →');
  await waitForChapter(driver, 'Alma 33');
});

/** The verse line's number when a verse has the focus, else what has it. */
const focused = (driver) =>
  driver.executeScript(
    "const e = document.activeElement; return e?.classList.contains('verse-line') ? 'verse ' + e.dataset.verseNumber : e === document.body ? 'body' : e?.className ?? null;",
  );

/** Tabs on until the control with the title or text has the focus. */
async function tabTo(driver, label) {
  for (let presses = 0; presses < 20; presses += 1) {
    await driver.actions().sendKeys(Key.TAB).perform();
    const at = await driver.executeScript('return document.activeElement.title || document.activeElement.textContent.trim()');
    if (at === label) return;
  }
  throw new Error(`Tab never reached "${label}"`);
}

test('Save by keyboard gives the focus back to the verse, for a new note and an edit, as Delete does', async (t) => {
  const { driver } = await startProgram(t);
  await openAlma32FromTheBooks(driver);
  const seen = [];
  for (const [step, button, typed, toast] of [
    ['a new note', 'Add note', TYPED, 'Note saved'],
    ['an edit', 'Edit note', ' Amen.', 'Note updated'],
    ['a delete', 'Edit note', '', 'Note deleted'],
  ]) {
    await driver.executeScript('document.querySelector(\'.verse-line[data-verse-number="21"]\').focus()');
    await driver.actions().sendKeys(Key.ENTER).perform();
    await find(driver, '.verse-toolbar');
    await tabTo(driver, button);
    await driver.actions().sendKeys(Key.ENTER).perform();
    await waitFor(driver, 'the editor to take the focus', "return document.activeElement?.className === 'note-editor-textarea'");
    if (typed !== '') await driver.actions().sendKeys(typed).perform();
    await tabTo(driver, typed === '' ? 'Delete' : 'Save');
    await driver.actions().sendKeys(Key.ENTER).perform();
    await waitFor(driver, 'the editor gone', "return document.querySelector('.note-editor') === null");
    await waitFor(driver, `the toast "${toast}"`, 'return document.querySelector(".toast")?.textContent === arguments[0]', toast);
    seen.push([step, await focused(driver)]);
    await driver.executeScript("document.querySelector('.toast-dismiss')?.click()");
  }
  assert.deepEqual(seen, [
    ['a new note', 'verse 21'],
    ['an edit', 'verse 21'],
    ['a delete', 'verse 21'],
  ]);
});

// The focused control and the ring drawn around it, from its computed style.
const FOCUS_RING = `
  const e = document.activeElement;
  const style = getComputedStyle(e);
  return {
    focused: e.textContent.trim(),
    outline: style.outlineStyle !== 'none' && parseFloat(style.outlineWidth) >= 2 ? style.outlineColor : null,
  };`;

test('Keep Editing shows its focus ring when a click raised "Discard changes?", in both themes', async (t) => {
  const { driver } = await startProgram(t);
  await openAlma32FromTheBooks(driver);
  await typeNote(driver, 21);
  const seen = {};
  const clicks = [
    ['a tab', async () => (await find(driver, '.volume-nav-tab:not(.active)')).click()],
    ['a chapter', () => clickByText(driver, '.chapter-nav-btn', 'Next Chapter →')],
    ['the header', async () => (await find(driver, '.header-btn[title="My Study"]')).click()],
  ];
  for (const theme of ['light', 'dark']) {
    await driver.executeScript("document.documentElement.setAttribute('data-theme', arguments[0])", theme);
    for (const [name, click] of clicks) {
      await click();
      await asked(driver);
      seen[`${theme}, ${name}`] = await driver.executeScript(FOCUS_RING);
      await clickByText(driver, '.note-editor-confirm button', 'Keep Editing');
    }
  }
  await driver.executeScript("document.documentElement.setAttribute('data-theme', 'light')");
  await (await find(driver, '.volume-nav-tab:not(.active)')).click();
  await asked(driver);
  await saveScreenshots(driver, 'note-discard-question-after-click', [1200, 700]);
  for (const [name, answer] of Object.entries(seen)) {
    assert.equal(answer.focused, 'Keep Editing', name);
    assert.notEqual(answer.outline, null, `${name}: no ring`);
  }
});

// The window manager's part, through Xlib: a close asks a window by
// WM_DELETE_WINDOW (what a title bar's close button sends); keys go through
// XTEST to a window given the focus.
const X_CLIENT = String.raw`
import ctypes, sys
x = ctypes.cdll.LoadLibrary('libX11.so.6')
xtst = ctypes.cdll.LoadLibrary('libXtst.so.6')
x.XOpenDisplay.restype = ctypes.c_void_p
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XInternAtom.restype = ctypes.c_ulong
x.XStringToKeysym.restype = ctypes.c_ulong
x.XKeysymToKeycode.restype = ctypes.c_ubyte
display = ctypes.c_void_p(x.XOpenDisplay(None))

def window_titled(title):
    root, parent, children, count = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
    x.XQueryTree(display, ctypes.c_ulong(x.XDefaultRootWindow(display)), ctypes.byref(root), ctypes.byref(parent),
                 ctypes.byref(children), ctypes.byref(count))
    for i in range(count.value):
        name = ctypes.c_char_p()
        if x.XFetchName(display, ctypes.c_ulong(children[i]), ctypes.byref(name)) and name.value == title.encode():
            return children[i]
    sys.exit('no window titled ' + title)

class ClientMessage(ctypes.Structure):
    _fields_ = [('type', ctypes.c_int), ('serial', ctypes.c_ulong), ('send_event', ctypes.c_int),
                ('display', ctypes.c_void_p), ('window', ctypes.c_ulong), ('message_type', ctypes.c_ulong),
                ('format', ctypes.c_int), ('data', ctypes.c_long * 5), ('pad', ctypes.c_long * 12)]

action, title = sys.argv[1], sys.argv[2]
window = window_titled(title)
if action == 'close':
    protocols = x.XInternAtom(display, b'WM_PROTOCOLS', 0)
    delete = x.XInternAtom(display, b'WM_DELETE_WINDOW', 0)
    event = ClientMessage(type=33, send_event=1, window=window, message_type=protocols, format=32)
    event.data[0] = delete
    x.XSendEvent(display, ctypes.c_ulong(window), 0, ctypes.c_long(0), ctypes.byref(event))
else:
    x.XSetInputFocus(display, ctypes.c_ulong(window), 2, ctypes.c_ulong(0))
    x.XSync(display, 0)
    codes = [x.XKeysymToKeycode(display, ctypes.c_ulong(x.XStringToKeysym(key.encode()))) for key in sys.argv[3:]]
    for code in codes:
        xtst.XTestFakeKeyEvent(display, code, 1, ctypes.c_ulong(0))
    for code in reversed(codes):
        xtst.XTestFakeKeyEvent(display, code, 0, ctypes.c_ulong(0))
x.XSync(display, 0)
x.XCloseDisplay(display)
`;
const xClient = (...args) => promisify(execFile)('python3', ['-c', X_CLIENT, ...args]);
const closeWindow = () => xClient('close', 'Lectaria');
const answerTheQuestion = (...keys) => xClient('keys', 'Discard changes?', ...keys);
const questionShown = async () => (await x11Windows()).some((window) => window.title === 'Discard changes?');

/** The program's own process (under its exit-recording wrapper) and everything below it. */
async function programProcesses(app) {
  for (const pid of await descendants(app.driverPid)) {
    const commandLine = await readFile(`/proc/${pid}/cmdline`, 'utf8').catch(() => '');
    if (commandLine.split('\0')[0] === binary) return [pid, ...(await descendants(pid))];
  }
  throw new Error('the program is not running');
}

/** Waits for the program to end after a close and takes down its driver; its exit status. */
async function ended(program, processes) {
  await waitUntil(async () => !(await Promise.all(processes.map(alive))).some(Boolean), 'the program to end');
  const exitStatus = path.join(program.sandbox.root, 'exit-status');
  await waitUntil(() => stat(exitStatus).then(() => true, () => false), 'the exit status');
  await program.app.quit().catch(() => {});
  program.app = undefined;
  return Number(await readFile(exitStatus, 'utf8'));
}

test('closing the window with a changed note asks "Discard changes?": Keep Editing keeps it, Discard ends the program', async (t) => {
  const program = await startProgram(t);
  const { driver } = program;
  await openAlma32FromTheBooks(driver);
  await typeNote(driver, 21);
  const processes = await programProcesses(program.app);

  // Return answers the default, Keep Editing.
  await closeWindow();
  await waitUntil(questionShown, 'the question over the window');
  await answerTheQuestion('Return');
  await waitUntil(async () => !(await questionShown()), 'the question answered');
  assert.deepEqual(await editorState(driver), { text: TYPED, question: null, chapter: 'Alma 32' });
  assert.ok((await Promise.all(processes.map(alive))).every(Boolean), 'the program and its web processes still run');

  await closeWindow();
  await waitUntil(questionShown, 'the question over the window again');
  await answerTheQuestion('Alt_L', 'd');
  assert.equal(await ended(program, processes), 0);
});

test('closing the window with an untouched note editor ends the program within a second', async (t) => {
  const program = await startProgram(t);
  const { driver } = program;
  await openAlma32FromTheBooks(driver);
  await (await verseLine(driver, 21)).click();
  await (await find(driver, '.verse-toolbar [title="Add note"]')).click();
  await find(driver, '.note-editor textarea');
  const processes = await programProcesses(program.app);

  await closeWindow();
  // Timed from the close's arrival: the helper itself takes its time to start.
  const started = Date.now();
  await waitUntil(async () => !(await Promise.all(processes.map(alive))).some(Boolean), 'the program to end');
  const took = Date.now() - started;
  t.diagnostic(`the program and its web processes gone ${took} ms after the close`);
  assert.ok(took < 1000, `${took} ms`);
  assert.equal(await ended(program, processes), 0);
});
