// The Scripture Assistant, the first-run set-up, My Journey and the chapter
// translation, on the real program against our fake AI engine.
import assert from 'node:assert/strict';
import { writeFile } from 'node:fs/promises';
import path from 'node:path';
import { test } from 'node:test';
import { By, Key } from 'selenium-webdriver';
import { freePort, invoke, launchApp, makeSandbox } from './support/app.mjs';
import { pathWithEngineInstalled, startFakeEngine } from './support/fake-engine.mjs';
import { find, findByText, saveScreenshot, search, storeAndReload, texts, waitFor, waitForChapter } from './support/page.mjs';

const NO_RESPONSE = '(No response from the AI engine. Please try again.)';
const HOSTILE = '<img src=x onerror=alert(1)>';
const tagsWith = (...names) => ({ body: JSON.stringify({ models: names.map((name) => ({ name })) }) });
const generated = (response) => ({ body: JSON.stringify({ response }) });

/**
 * The program on folders of its own, talking to the fake engine made from
 * `script` (or to no engine at all without one). With an engine, an "ollama"
 * program lies on the PATH, so the engine counts as installed. `storage` is
 * put into the page's local storage before the page that is tested loads.
 */
async function startAiProgram(t, { script, storage = {} } = {}) {
  const sandbox = await makeSandbox();
  const engine = script ? await startFakeEngine(script) : null;
  const env = { LECTARIA_TEST_OLLAMA_PORT: String(engine ? engine.port : await freePort()) };
  if (engine) env.PATH = await pathWithEngineInstalled(sandbox.root);
  const program = { sandbox, engine };
  t.after(async () => {
    try {
      await program.app?.quit();
    } finally {
      await sandbox.remove();
      await engine?.stop();
    }
  });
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
