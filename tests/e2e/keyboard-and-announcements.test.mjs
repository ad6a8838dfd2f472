// The first-run set-up and the assistant by keyboard alone, with the focus
// checked after every step (never the page's body, a visible ring on every
// control reached by Tab), the set-up's error readable in both themes, and
// what screen readers are told: the assistant's thinking and replies, the
// search count and the translation's progress, each in a polite live region
// that was in place before the news came.
import assert from 'node:assert/strict';
import { writeFile } from 'node:fs/promises';
import path from 'node:path';
import { test } from 'node:test';
import { Key } from 'selenium-webdriver';
import { freePort } from './support/app.mjs';
import { contrastFaults, settled } from './support/contrast.mjs';
import { pathWithEngineInstalled, startFakeEngine } from './support/fake-engine.mjs';
import { find, findByText, saveScreenshots, search, startProgram, waitFor, waitForChapter } from './support/page.mjs';

// The focused element: its class and text, whether it is the body, and
// whether it shows a focus ring (matches :focus-visible with an outline drawn).
const FOCUS = `
  const e = document.activeElement;
  const style = getComputedStyle(e);
  return {
    focused: e === document.body || !e ? 'body' : (e.className || e.tagName) + ': ' + (e.textContent.trim() || e.title || ''),
    ring: e.matches(':focus-visible') && style.outlineStyle !== 'none' && parseFloat(style.outlineWidth) >= 1,
  };`;

const focus = (driver) => driver.executeScript(FOCUS);
const press = async (driver, ...keys) => driver.actions().sendKeys(...keys).perform();

/** Tabs (forward or, with `back`, backward) until a control whose text is `label` has the focus; answers its focus. */
async function tabTo(driver, label, { back = false } = {}) {
  for (let step = 0; step < 20; step += 1) {
    await press(driver, back ? Key.chord(Key.SHIFT, Key.TAB) : Key.TAB);
    const now = await focus(driver);
    if (now.focused.endsWith(`: ${label}`)) return now;
  }
  throw new Error(`Tab never reached "${label}"`);
}

test('the first-run set-up is gone through by keyboard, the focus shown and kept at every step', async (t) => {
  const { driver } = await startProgram(t, {
    keepTutorial: true,
    prepare: async (sandbox) => {
      // No AI engine: the set-up's install step fails with its error.
      sandbox.env.LECTARIA_TEST_OLLAMA_PORT = String(await freePort());
    },
  });
  const seen = [];
  const step = async (name, expected) => {
    const now = await focus(driver);
    seen.push([name, now]);
    assert.notEqual(now.focused, 'body', `${name}: the focus fell to the body`);
    if (expected) assert.deepEqual(now, expected, name);
  };

  await waitFor(
    driver,
    'the tutorial at rest',
    "return document.querySelector('.tutorial-overlay')?.getAnimations({ subtree: true }).length === 0",
  );
  await tabTo(driver, 'Skip');
  await step('Skip', { focused: 'tutorial-skip: Skip', ring: true });
  await press(driver, Key.ENTER);

  await find(driver, '.first-run-btn-ghost');
  await step('the set-up opened');
  const setUp = await tabTo(driver, 'Set Up AI Features');
  assert.equal(setUp.ring, true, 'the ring on "Set Up AI Features"');
  await press(driver, Key.ENTER);
  await find(driver, '.first-run-error');
  await step('the install failed');

  // The error reads well in both themes, as everything else the card shows.
  for (const theme of ['light', 'dark']) {
    await driver.executeScript("document.documentElement.setAttribute('data-theme', arguments[0])", theme);
    await settled(driver);
    const { faults } = await contrastFaults(driver, { disabledRatio: 3 });
    assert.deepEqual(faults, [], theme);
  }
  await driver.executeScript("document.documentElement.setAttribute('data-theme', 'light')");
  await saveScreenshots(driver, 'first-run-error', [1200, 700, 520, 360]);

  // Again, after the failure: Try Again, then Skip for Now, each with its ring.
  const again = await tabTo(driver, 'Try Again');
  assert.equal(again.ring, true, 'the ring on "Try Again"');
  await press(driver, Key.ENTER);
  await waitFor(driver, 'the error again', "return document.querySelector('.first-run-btn-primary')?.textContent === 'Try Again'");
  await step('the second install failed');
  const skip = await tabTo(driver, 'Skip for Now');
  assert.equal(skip.ring, true, 'the ring on "Skip for Now"');
  await press(driver, Key.ENTER);
  await waitFor(driver, 'the set-up gone', "return document.querySelector('.first-run-overlay') === null");
  await step('the set-up closed');
  t.diagnostic(JSON.stringify(seen));
});

test('the assistant closes by Escape and by its button, the focus back on its toggle each time', async (t) => {
  const { driver } = await startProgram(t);
  const toggle = await find(driver, '.header-btn[title="AI Assistant"]');
  await driver.executeScript('arguments[0].focus()', toggle);
  for (const close of ['Escape', 'its button']) {
    await press(driver, Key.ENTER);
    await find(driver, '.ai-panel');
    assert.equal(await driver.executeScript("return document.querySelector('.ai-panel').contains(document.activeElement)"), true, close);
    if (close === 'Escape') {
      await press(driver, Key.ESCAPE);
    } else {
      const button = await tabTo(driver, 'Close AI Assistant');
      assert.equal(button.ring, true, 'the ring on the close button');
      await press(driver, Key.ENTER);
    }
    await waitFor(driver, 'the panel gone', "return document.querySelector('.ai-panel') === null");
    assert.deepEqual(await focus(driver), { focused: 'header-btn: AI Assistant', ring: true }, `closed by ${close}`);
  }
});

// The nearest polite live region around the first element matching the
// selector, marked so a later look can tell whether it is the same element.
const REGION_OF = `
  const region = document.querySelector(arguments[0])?.closest('[aria-live="polite"]');
  if (!region) return null;
  region.dataset.seen ??= String(Math.random());
  return region.dataset.seen;`;
const regionOf = (driver, css) => driver.executeScript(REGION_OF, css);

test('the assistant, the search count and the translation are told in polite live regions', async (t) => {
  const gates = {};
  const engine = await startFakeEngine((folder) => {
    gates.reply = path.join(folder, 'reply-gate');
    gates.translation = path.join(folder, 'translation-gate');
    return {
      '/api/tags': [{ body: JSON.stringify({ models: [{ name: 'mistral:7b' }] }) }],
      '/api/generate': [
        { body: JSON.stringify({ response: 'A seed grows when nourished.' }), wait_for_file: gates.reply },
        { body: JSON.stringify({ response: '' }), wait_for_file: gates.translation },
      ],
    };
  });
  t.after(() => engine.stop());
  const { driver } = await startProgram(t, {
    prepare: async (sandbox) => {
      sandbox.env.PATH = await pathWithEngineInstalled(sandbox.root);
      sandbox.env.LECTARIA_TEST_OLLAMA_PORT = String(engine.port);
    },
  });

  // The search count, in a region that stood before the search.
  const searchRegion = await regionOf(driver, '.search-bar-container .visually-hidden');
  assert.ok(searchRegion);
  await search(driver, 'faith');
  await find(driver, '.search-results-list .search-result-card');
  await findByText(driver, '.search-bar-container .visually-hidden', '100 verses found');
  assert.equal(await regionOf(driver, '.search-bar-container .visually-hidden'), searchRegion);

  // The assistant's thinking, then its reply, in the log that stood before the question.
  await search(driver, 'Alma 32');
  await waitForChapter(driver, 'Alma 32');
  await (await find(driver, '.header-btn[title="AI Assistant"]')).click();
  const field = await find(driver, '.ai-input input');
  const log = await regionOf(driver, '.ai-welcome');
  assert.ok(log);
  await field.sendKeys('What is faith?', Key.ENTER);
  await find(driver, '.ai-thinking');
  assert.equal(await regionOf(driver, '.ai-thinking'), log);
  await writeFile(gates.reply, '');
  await findByText(driver, '.ai-message-assistant .ai-message-content', 'A seed grows when nourished.');
  assert.equal(await regionOf(driver, '.ai-message-assistant .ai-message-content'), log);
  await (await find(driver, '.ai-close-btn')).click();

  // "Translating..." while the engine works, in the region beside the language list.
  const translation = await regionOf(driver, '.translate-control [role="status"]');
  assert.ok(translation);
  await (await findByText(driver, '.translate-select option', 'Spanish')).click();
  await find(driver, '.translate-loading');
  assert.equal(await regionOf(driver, '.translate-loading'), translation);
  await writeFile(gates.translation, '');
  await waitFor(driver, 'the translation over', "return document.querySelector('.translate-loading') === null");
});
