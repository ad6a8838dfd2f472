// The Scripture Assistant, the first-run set-up, My Journey and the chapter
// translation, on the real program against our fake AI engine.
import assert from 'node:assert/strict';
import { writeFile } from 'node:fs/promises';
import path from 'node:path';
import { test } from 'node:test';
import { By, Key } from 'selenium-webdriver';
import { freePort, invoke, launchApp, makeSandbox } from './support/app.mjs';
import { pathWithEngineInstalled, startFakeEngine } from './support/fake-engine.mjs';
import {
  find,
  findByText,
  saveScreenshot,
  saveScreenshots,
  search,
  storeAndReload,
  texts,
  waitFor,
  waitForChapter,
  waitForToast,
} from './support/page.mjs';

const NO_RESPONSE = '(No response from the AI engine. Please try again.)';
const HOSTILE = '<img src=x onerror=alert(1)>';
const tagsWith = (...names) => ({ body: JSON.stringify({ models: names.map((name) => ({ name })) }) });
const generated = (response) => ({ body: JSON.stringify({ response }) });

/**
 * The program on folders of its own, talking to the fake engine made from
 * `script` (or to no engine at all without one). With an engine, an "ollama"
 * program lies on the PATH, so the engine counts as installed. `storage` is
 * put into the page's local storage before the page that is tested loads.
 * Without a script, `startEngine` starts the engine later on the port the
 * program looks at.
 */
async function startAiProgram(t, { script, storage = {} } = {}) {
  const sandbox = await makeSandbox();
  const engine = script ? await startFakeEngine(script) : null;
  const port = engine ? engine.port : await freePort();
  const env = { LECTARIA_TEST_OLLAMA_PORT: String(port) };
  if (engine) env.PATH = await pathWithEngineInstalled(sandbox.root);
  const program = { sandbox, engine };
  t.after(async () => {
    try {
      await program.app?.quit();
    } finally {
      await sandbox.remove();
      await program.engine?.stop();
    }
  });
  program.startEngine = async (later) => {
    program.engine = await startFakeEngine(later, { port });
  };
  const launch = async () => {
    program.app = await launchApp(sandbox, { env });
    program.driver = program.app.driver;
    await find(program.driver, '.book-list-item');
  };
  program.restart = async () => {
    const running = program.app;
    program.app = undefined;
    await running.quit();
    await launch();
  };
  await launch();
  if (Object.keys(storage).length > 0) {
    await storeAndReload(program.driver, storage);
  }
  return program;
}

/** Both overlays done, so the views under test are not covered. */
const bothDone = { tutorial_completed: 'true', setup_completed: 'true' };

const generateRequests = async (engine) => (await engine.requests()).filter((r) => r.path === '/api/generate');

/**
 * Screenshots of what the window shows, in both themes and at the widths
 * given, named <name>-<theme>-<width>; the window returns to 1200 px, light.
 */
async function shoot(driver, name, widths = [1200, 700, 520]) {
  for (const theme of ['light', 'dark']) {
    await driver.executeScript("document.documentElement.setAttribute('data-theme', arguments[0])", theme);
    for (const width of widths) {
      await driver.manage().window().setRect({ width, height: 860 });
      await saveScreenshot(driver, `${name}-${theme}-${width}`);
    }
  }
  await driver.executeScript("document.documentElement.setAttribute('data-theme', 'light')");
  await driver.manage().window().setRect({ width: 1200, height: 860 });
}

async function openAssistant(driver) {
  await (await find(driver, '.header-btn[title="AI Assistant"]')).click();
  return find(driver, '.ai-panel');
}

/** Types a question into the assistant's field and sends it with Enter. */
async function ask(driver, question) {
  const field = await find(driver, '.ai-input input');
  await driver.wait(async () => await field.isEnabled(), 15000, 'the question field');
  await field.sendKeys(question, Key.ENTER);
}

const messages = (driver) =>
  driver.executeScript(`return [...document.querySelectorAll('.ai-message:not(:has(.ai-thinking))')].map((m) =>
    [m.classList.contains('ai-message-user') ? 'user' : 'assistant', m.querySelector('.ai-message-content').textContent])`);

async function waitForMessages(driver, count) {
  await waitFor(driver, `${count} messages`, 'return document.querySelectorAll(".ai-message").length === arguments[0] && !document.querySelector(".ai-thinking")', count);
  return messages(driver);
}

test('with no engine the assistant offers its set-up and shows why the install step fails', async (t) => {
  const { driver } = await startAiProgram(t, { storage: bothDone });
  await search(driver, 'Alma 32');
  await waitForChapter(driver, 'Alma 32');
  await openAssistant(driver);
  await findByText(driver, '.ai-setup-text', 'AI features require a local AI engine and the Mistral 7B model.');
  assert.deepEqual(await texts(driver, '.ai-setup-note'), ['Installs the AI engine and downloads Mistral 7B (~4.1 GB).']);
  await shoot(driver, 'assistant-setup');

  await (await findByText(driver, '.ai-setup-primary-btn', 'Install AI Engine + Mistral 7B')).click();
  const error = await find(driver, '.ai-setup-error');
  assert.match(await error.getText(), /^Visit \S+ to download\.$/);
  assert.equal(await (await find(driver, '.ai-setup-primary-btn')).isEnabled(), true);
});

test('the chat shows answers as text and the empty answer as the no-response text', async (t) => {
  const { driver, engine } = await startAiProgram(t, {
    storage: bothDone,
    script: {
      '/api/tags': [tagsWith('llama3', 'mistral:7b')],
      '/api/generate': [generated(`Look: ${HOSTILE} — faith\n  grows.`), generated('')],
    },
  });
  await search(driver, 'Alma 32');
  await waitForChapter(driver, 'Alma 32');
  await openAssistant(driver);
  await find(driver, '.ai-welcome');
  assert.deepEqual(await texts(driver, '.ai-quick-actions button'), ['Explain this chapter', 'Find related passages']);

  await ask(driver, 'What is faith?');
  assert.deepEqual(await waitForMessages(driver, 2), [
    ['user', 'What is faith?'],
    ['assistant', `Look: ${HOSTILE} — faith\n  grows.`],
  ]);
  assert.equal(await driver.executeScript("return document.querySelectorAll('.ai-panel img').length"), 0);
  const [question] = await generateRequests(engine);
  const prompt = JSON.parse(question.body).prompt;
  assert.match(prompt, /\nAlma 32:1: /);
  assert.match(prompt, /## Question:\nWhat is faith\?\n\n## Answer:$/);

  await ask(driver, 'And hope?');
  assert.deepEqual((await waitForMessages(driver, 4)).slice(2), [
    ['user', 'And hope?'],
    ['assistant', NO_RESPONSE],
  ]);
  // The field takes the keyboard again for the next question.
  assert.equal(await driver.executeScript("return document.activeElement === document.querySelector('.ai-input input')"), true);
  await shoot(driver, 'assistant-chat');
});

test('the model download moves the bar to "Model ready!" and opens the chat', async (t) => {
  const gates = {};
  const { driver } = await startAiProgram(t, {
    storage: bothDone,
    script: (folder) => {
      gates.pull = path.join(folder, 'pull-gate');
      gates.ready = path.join(folder, 'ready-gate');
      return {
        // The panel's probe twice without the model; the probe after the download waits for the test.
        '/api/tags': [tagsWith('llama3'), tagsWith('llama3'), { ...tagsWith('mistral:7b'), wait_for_file: gates.ready }, tagsWith('mistral:7b')],
        '/api/pull': [{
          lines: [
            '{"status":"pulling manifest"}',
            '{"status":"downloading","completed":1572864,"total":4194304}',
            { wait_for_file: gates.pull },
            '{"status":"success"}',
          ],
        }],
      };
    },
  });
  await openAssistant(driver);
  await findByText(driver, '.ai-setup-primary-btn', 'Download Mistral 7B (~4.1 GB)');
  assert.equal(
    await (await find(driver, '.ai-setup-text')).getText(),
    'The AI engine is running but the Mistral 7B model isn’t downloaded yet.',
  );
  await (await find(driver, '.ai-setup-primary-btn')).click();

  await findByText(driver, '.ai-setup-progress-label span:last-child', '37%');
  assert.equal(await (await find(driver, '.ai-setup-progress-text')).getText(), 'downloading — 1 / 4 MB');
  assert.equal(await (await find(driver, '.ai-setup-primary-btn')).getText(), 'Downloading…');
  await saveScreenshot(driver, 'assistant-download-light-1200');

  await writeFile(gates.pull, '');
  await findByText(driver, '.ai-setup-progress-text', 'Model ready!');
  assert.deepEqual(await texts(driver, '.ai-setup-progress-label span'), ['Downloading', '100%']);
  assert.equal(await driver.executeScript("return document.querySelector('.ai-setup-progress-fill').style.width"), '100%');
  await saveScreenshot(driver, 'assistant-model-ready-light-1200');

  await writeFile(gates.ready, '');
  await find(driver, '.ai-chat .ai-welcome');
});

test('the first-run set-up goes from "Checking system…" to "Skip for Now" and never shows again', async (t) => {
  const gates = {};
  const program = await startAiProgram(t, {
    script: (folder) => {
      gates.check = path.join(folder, 'check-gate');
      return { '/api/tags': [{ ...tagsWith('llama3'), wait_for_file: gates.check }, tagsWith('llama3')] };
    },
  });
  let { driver } = program;
  // The set-up follows the tutorial.
  assert.deepEqual(await texts(driver, '.first-run-overlay'), []);
  await driver.executeScript("localStorage.setItem('tutorial_completed', 'true'); location.reload();");
  await findByText(driver, '.first-run-status-msg', 'Checking system…');
  assert.deepEqual(await texts(driver, '.first-run-btn'), ['Working…', 'Continue in Background']);
  await saveScreenshot(driver, 'first-run-checking-light-1200');

  await writeFile(gates.check, '');
  await findByText(driver, '.first-run-status-msg', 'Ready to set up');
  assert.deepEqual(await texts(driver, '.first-run-row'), [
    '✓AI EngineInstalled',
    '✓Engine RunningRunning in background',
    '○Mistral 7B ModelWill be downloaded (~4.1 GB)',
  ]);
  assert.deepEqual(await texts(driver, '.first-run-btn'), ['Set Up AI Features', 'Skip for Now']);
  await shoot(driver, 'first-run');

  // By keyboard: the card holds the focus, Tab reaches "Skip for Now", Enter leaves.
  await driver.actions().sendKeys(Key.TAB, Key.TAB).perform();
  assert.equal(await driver.executeScript('return document.activeElement.textContent'), 'Skip for Now');
  await driver.actions().sendKeys(Key.ENTER).perform();
  await waitFor(driver, 'the overlay to go', "return document.querySelector('.first-run-overlay') === null");
  assert.equal(await driver.executeScript("return localStorage.getItem('setup_completed')"), 'true');

  await program.restart();
  driver = program.driver;
  assert.deepEqual(await texts(driver, '.first-run-overlay'), []);
});

test('a chapter longer than one batch is translated whole, and served from the cache the next time', async (t) => {
  const { driver, engine } = await startAiProgram(t, {
    storage: bothDone,
    script: { '/api/tags': [tagsWith('mistral:7b')], '/api/generate': [{ echo_verses: true }] },
  });
  const translate = async (language) => {
    await (await findByText(driver, '.translate-select option', language)).click();
    await waitFor(driver, 'the translation', "return !document.querySelector('.translate-loading') && document.querySelectorAll('.verse-translation').length > 0");
  };
  /** Each verse's translation line next to the line it should be: the engine upper-cases the verse. */
  const lines = () =>
    driver.executeScript(`return [...document.querySelectorAll('.verse-block')].map((block) => [
      block.querySelector('.verse-translation')?.textContent ?? null,
      'Spanish: ' + block.querySelector('.verse-line').dataset.verseText.toUpperCase()])`);

  await search(driver, 'Genesis 2');
  await waitForChapter(driver, 'Genesis 2');
  await translate('Spanish');
  const shown = await lines();
  assert.equal(shown.length, 25);
  for (const [line, expected] of shown) assert.equal(line, expected);
  const batches = (await generateRequests(engine)).map((r) => JSON.parse(r.body).prompt.split('\n').filter((l) => l.startsWith('[')).length);
  assert.deepEqual(batches, [20, 5]);
  await shoot(driver, 'translated-chapter');

  await search(driver, 'Genesis 3');
  await waitForChapter(driver, 'Genesis 3');
  await search(driver, 'Genesis 2');
  await waitForChapter(driver, 'Genesis 2');
  assert.deepEqual(await texts(driver, '.verse-translation'), []);
  await translate('Spanish');
  assert.deepEqual(await lines(), shown);
  assert.equal((await generateRequests(engine)).length, 2);
});

test('a translation that failed for want of the engine is asked for again when the same language is chosen once the engine runs', async (t) => {
  const program = await startAiProgram(t, { storage: bothDone });
  const { driver } = program;
  // A pick from the open list: the way that met no change event for the language picked before.
  const pickSpanish = async () => (await findByText(driver, '.translate-select option', 'Spanish')).click();
  await search(driver, 'Genesis 2');
  await waitForChapter(driver, 'Genesis 2');

  await pickSpanish();
  await waitForToast(driver, 'Translation needs the AI engine. Set it up in the Scripture Assistant.');
  await waitFor(driver, 'English again', "return document.querySelector('.translate-select').value === '' && !document.querySelector('.translate-loading')");

  await program.startEngine({ '/api/tags': [tagsWith('mistral:7b')], '/api/generate': [{ echo_verses: true }] });
  await pickSpanish();
  await waitFor(driver, 'the translation', "return !document.querySelector('.translate-loading') && document.querySelectorAll('.verse-translation').length === 25");
  assert.equal((await generateRequests(program.engine)).length, 2);
  assert.equal(await driver.executeScript("return document.querySelector('.translate-select').value"), 'Spanish');
  await saveScreenshots(driver, 'translated-after-failure');

  // By keyboard: back to English, then Spanish again, now from the program's cache.
  await driver.executeScript("document.querySelector('.translate-select').focus()");
  await driver.actions().sendKeys(Key.ARROW_UP).perform();
  await waitFor(driver, 'English', "return document.querySelectorAll('.verse-translation').length === 0");
  await driver.actions().sendKeys(Key.ARROW_DOWN).perform();
  await waitFor(driver, 'the translation again', "return document.querySelectorAll('.verse-translation').length === 25");
  assert.equal((await generateRequests(program.engine)).length, 2);
});

test('My Journey is generated from the study data, stored, and shown again after a restart', async (t) => {
  const journey =
    '## Your Study Summary\nYou study **Alma** with care <b>closely</b>.\n\n## Recommended Reading Path\n- Alma 32:21\n- Ether 12:6\nKeep going.';
  const program = await startAiProgram(t, {
    storage: bothDone,
    script: { '/api/tags': [tagsWith('mistral:7b')], '/api/generate': [generated(journey)] },
  });
  let { driver } = program;
  const { ok: alma } = await invoke(driver, 'get_chapter', { book: 'Alma', chapter: 32 });
  const verse = (n) => alma.find((v) => v.verse_number === n).id;
  for (const [n, color] of [[21, 'gold'], [26, 'gold'], [27, 'sky']]) {
    assert.ok((await invoke(driver, 'add_highlight', { verseId: verse(n), color })).ok);
  }
  assert.ok((await invoke(driver, 'add_note', { verseId: verse(28), text: 'The seed grows.' })).ok);

  await (await find(driver, '.journey-btn')).click();
  await (await findByText(driver, '.journey-generate-btn', 'Generate My Journey')).click();
  await find(driver, '.journey-stats');
  const shows = async () => {
    assert.deepEqual(await texts(driver, '.journey-stat'), ['3Highlights', '1Notes', '1Books']);
    assert.deepEqual(await texts(driver, '.journey-content > *'), [
      'Your Study Summary',
      'You study Alma with care <b>closely</b>.',
      'Recommended Reading Path',
      'Alma 32:21Ether 12:6',
      'Keep going.',
    ]);
    assert.deepEqual(await texts(driver, '.journey-content strong'), ['Alma']);
    assert.equal(await driver.executeScript("return document.querySelectorAll('.journey-content b').length"), 0);
    assert.deepEqual(await texts(driver, '.journey-sidebar-item'), ['Alma4']);
    assert.deepEqual(await texts(driver, '.journey-color-item'), ['Key Doctrine2', 'Prophecy1']);
  };
  await shows();
  const [asked] = await generateRequests(program.engine);
  const request = JSON.parse(asked.body);
  assert.match(request.prompt, /Study Data:\n- Highlights: 3, Notes: 1\n- Most studied: Alma \(4\)\n- Focus areas: Key Doctrine: 2, Prophecy: 1\n/);
  assert.match(request.prompt, /\nSample notes:\n\[Alma 32:28\]: The seed grows\.\n/);
  await shoot(driver, 'my-journey');

  await program.restart();
  driver = program.driver;
  await (await find(driver, '.journey-btn')).click();
  await find(driver, '.journey-stats');
  await shows();
  assert.equal((await generateRequests(program.engine)).length, 1);
  assert.deepEqual(await driver.findElements(By.css('.first-run-overlay')), []);
});

test('My Journey without study data ends on its empty state; a failed refresh keeps the journey shown', async (t) => {
  const program = await startAiProgram(t, {
    storage: bothDone,
    script: {
      '/api/tags': [tagsWith('mistral:7b')],
      '/api/generate': [generated('## Your Study Summary\nYou begin with **Alma**.'), { status: 500, body: 'engine failure' }],
    },
  });
  const { driver } = program;
  const openJourney = async () => {
    await (await find(driver, '.journey-btn')).click();
    await (await findByText(driver, '.journey-generate-btn', 'Generate My Journey')).click();
  };
  await openJourney();
  await findByText(driver, '.journey-empty p', 'Start highlighting and taking notes to build your personal study journey.');
  await waitFor(driver, 'the empty state alone', "return document.querySelectorAll('.journey-empty').length === 1");
  assert.deepEqual(await texts(driver, '.journey-empty p'), [
    'Start highlighting and taking notes to build your personal study journey.',
    'As you study, your highlights and notes will reveal patterns and themes that guide your scripture exploration.',
  ]);
  assert.equal((await generateRequests(program.engine)).length, 0);
  await saveScreenshots(driver, 'journey-empty');

  const { ok: alma } = await invoke(driver, 'get_chapter', { book: 'Alma', chapter: 32 });
  assert.ok((await invoke(driver, 'add_highlight', { verseId: alma[20].id, color: 'gold' })).ok);
  await (await find(driver, '.my-journey .close-btn')).click();
  await openJourney();
  await findByText(driver, '.journey-md-p', 'You begin with Alma.');
  const shown = await texts(driver, '.journey-stat');
  assert.deepEqual(shown, ['1Highlights', '0Notes', '1Books']);

  await (await findByText(driver, '.journey-generate-btn', 'Refresh Journey')).click();
  const failed = 'Unable to generate your study journey. Please make sure the AI service is running and try again.';
  assert.equal(await waitForToast(driver, failed), 'toast toast-error');
  await findByText(driver, '.journey-generate-btn', 'Refresh Journey');
  assert.deepEqual(await texts(driver, '.journey-stat'), shown);
  assert.deepEqual(await texts(driver, '.journey-md-p'), ['You begin with Alma.']);
  assert.deepEqual(await texts(driver, '.journey-empty'), []);
  assert.equal((await generateRequests(program.engine)).length, 2);
  await saveScreenshots(driver, 'journey-refresh-failed');
});

test('the assistant and the verse explanation speak of scriptures', async (t) => {
  const { driver, engine } = await startAiProgram(t, {
    storage: bothDone,
    script: { '/api/tags': [tagsWith('mistral:7b')], '/api/generate': [generated('They do.')] },
  });
  await search(driver, 'Alma 32');
  await waitForChapter(driver, 'Alma 32');
  await openAssistant(driver);
  await findByText(driver, '.ai-welcome p', 'Ask questions about the scriptures. I can explain passages, find connections, and help with study.');
  assert.deepEqual(
    await driver.executeScript("const field = document.querySelector('.ai-input input'); return [field.placeholder, field.getAttribute('aria-label')]"),
    ['Ask about the scriptures...', 'Ask about the scriptures'],
  );
  await (await findByText(driver, '.ai-quick-actions button', 'Find related passages')).click();
  assert.deepEqual(await waitForMessages(driver, 2), [
    ['user', 'What other scriptures relate to the themes in Alma 32?'],
    ['assistant', 'They do.'],
  ]);
  await saveScreenshots(driver, 'assistant-scriptures');

  // Isaiah 2:2 has its words again in Micah 4:1 and 2 Nephi 12:2.
  const { ok: isaiah } = await invoke(driver, 'get_chapter', { book: 'Isaiah', chapter: 2 });
  assert.equal((await invoke(driver, 'ai_explain', { verseId: isaiah[1].id })).ok.explanation, 'They do.');
  const explained = JSON.parse((await generateRequests(engine)).at(-1).body).prompt;
  assert.match(explained, /\n\nRelated passages from other scriptures:\n/);
});
