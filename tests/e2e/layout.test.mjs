// The page keeps its parts usable at the window widths users give it: the
// reader beside the assistant, the assistant's question field under the player
// bar, the volume tabs, the tutorial's buttons and the note editor's, measured
// from the layout of the real page.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { pathWithEngineInstalled, startFakeEngine } from './support/fake-engine.mjs';
import {
  find,
  saveScreenshots,
  search,
  startProgram,
  verseLine,
  waitFor,
  waitForChapter,
} from './support/page.mjs';
import { voicePrograms } from './support/voices.mjs';

const HEIGHT = 800;

async function setWidth(driver, width) {
  await driver.manage().window().setRect({ width, height: HEIGHT });
  await waitFor(driver, `a window ${width} px wide`, 'return innerWidth === arguments[0]', width);
}

// The reader's column, whether the page scrolls sideways, and each control
// of the reader's top row that lies outside the part of the main area shown.
const READER_LAYOUT = `
  const area = document.querySelector('.app-content').getBoundingClientRect();
  const reader = document.querySelector('.verse-display').getBoundingClientRect();
  const body = document.querySelector('.verse-body').getBoundingClientRect();
  const outside = [...document.querySelectorAll('.verse-top-row button, .verse-top-row select')]
    .filter((control) => {
      const box = control.getBoundingClientRect();
      return box.width === 0 || box.left < area.left || box.right > area.right || box.top < area.top ||
        box.bottom > area.bottom;
    })
    .map((control) => control.className);
  const panel = document.querySelector('.ai-panel').getBoundingClientRect();
  const sideways = [document.scrollingElement, ...document.querySelectorAll('.app-content, .app-body')]
    .filter((e) => e.scrollWidth > e.clientWidth).map((e) => e.className || e.tagName);
  return {
    reader: Math.round(reader.width),
    verses: Math.round(body.width),
    outside,
    sideways,
    panelShown: panel.width >= 240 && panel.height >= 200 && panel.right <= innerWidth && panel.bottom <= innerHeight,
  };`;

test('beside the assistant the reader keeps a readable column with every control shown', async (t) => {
  const { driver } = await startProgram(t);
  await search(driver, 'Alma 32');
  await waitForChapter(driver, 'Alma 32');
  await (await find(driver, '.header-btn[title="AI Assistant"]')).click();
  await find(driver, '.ai-panel');
  for (const width of [1200, 700, 520]) {
    await setWidth(driver, width);
    const layout = await driver.executeScript(READER_LAYOUT);
    t.diagnostic(`${width} px: reader ${layout.reader} px, verses ${layout.verses} px`);
    assert.ok(layout.reader >= 280 && layout.verses >= 280, `${width} px: ${JSON.stringify(layout)}`);
    assert.deepEqual([layout.outside, layout.sideways, layout.panelShown], [[], [], true], `${width} px`);
  }
  await saveScreenshots(driver, 'assistant-beside-chapter');
});

// Each of the assistant's field and send button that is not wholly in the
// window or not the topmost element at its own centre, while the player bar is shown.
const COVERED_INPUT = `
  if (!document.querySelector('.tts-player')) return 'no player bar';
  return [...document.querySelectorAll('.ai-input input, .ai-input button')].filter((control) => {
    const box = control.getBoundingClientRect();
    if (box.width === 0 || box.left < 0 || box.top < 0 || box.right > innerWidth || box.bottom > innerHeight) return true;
    const top = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
    return !control.contains(top);
  }).map((control) => control.tagName);`;

test('while a chapter is read aloud the assistant still takes a question', async (t) => {
  const engine = await startFakeEngine({ '/api/tags': [{ body: JSON.stringify({ models: [{ name: 'mistral:7b' }] }) }] });
  t.after(() => engine.stop());
  const { driver } = await startProgram(t, {
    prepare: async (sandbox) => {
      // Each verse plays long enough for the bar to stay through the test.
      await voicePrograms({ seconds: 60 })(sandbox);
      // The engine installed and ready: the assistant shows its chat.
      sandbox.env.PATH = await pathWithEngineInstalled(sandbox.root);
      sandbox.env.LECTARIA_TEST_OLLAMA_PORT = String(engine.port);
    },
  });
  await search(driver, 'Alma 32');
  await waitForChapter(driver, 'Alma 32');
  await (await find(driver, '.read-aloud-btn')).click();
  await waitFor(driver, 'the bar playing', "return document.querySelector('.tts-player-verse')?.textContent === 'Playing'");
  await (await find(driver, '.header-btn[title="AI Assistant"]')).click();
  await find(driver, '.ai-input input');
  const covered = {};
  for (const width of [1200, 700, 520]) {
    await setWidth(driver, width);
    covered[width] = await driver.executeScript(COVERED_INPUT);
  }
  await saveScreenshots(driver, 'assistant-over-player-bar');
  assert.deepEqual(covered, { 1200: [], 700: [], 520: [] });
});

test('every volume tab is shown in a narrow window', async (t) => {
  const { driver } = await startProgram(t);
  for (const width of [1200, 1199, 700, 520]) {
    await setWidth(driver, width);
    const hidden = await driver.executeScript(`
      const bar = document.querySelector('.volume-nav').getBoundingClientRect();
      return [...document.querySelectorAll('.volume-nav-tab')].filter((tab) => {
        const box = tab.getBoundingClientRect();
        return box.left < bar.left || box.right > bar.right;
      }).map((tab) => tab.title || tab.textContent);`);
    assert.deepEqual(hidden, [], `${width} px`);
  }
  await saveScreenshots(driver, 'volume-tabs-and-search', [700, 520]);
});

test('the tutorial keeps Next in one place on every slide, and no slide needs scrolling', async (t) => {
  const { driver } = await startProgram(t, { keepTutorial: true });
  const next = () => find(driver, '.tutorial-next');
  const place = () =>
    waitFor(
      driver,
      'the card at rest',
      `if (document.querySelector('.tutorial-overlay').getAnimations({ subtree: true }).length > 0) return null;
      const card = document.querySelector('.tutorial-card');
      const box = document.querySelector('.tutorial-next').getBoundingClientRect();
      return { y: Math.round(box.top + box.height / 2), overflow: card.scrollHeight - card.clientHeight };`,
    );
  for (const width of [1200, 700, 520]) {
    await setWidth(driver, width);
    const seen = [];
    for (;;) {
      seen.push(await place());
      if ((await (await next()).getText()) === 'Get Started') break;
      await (await next()).click();
    }
    assert.equal(new Set(seen.map((s) => s.y)).size, 1, `${width} px: Next at ${seen.map((s) => s.y)}`);
    assert.deepEqual(seen.map((s) => s.overflow).filter((o) => o > 0), [], `${width} px`);
    if (width === 520) await saveScreenshots(driver, 'tutorial-last-slide');
    // Back to the first slide for the next width.
    for (let i = 1; i < seen.length; i += 1) await (await find(driver, '.tutorial-prev')).click();
  }
  await saveScreenshots(driver, 'tutorial-first-slide');
});

test('a note editor opened at the foot of the view brings Save and Cancel into view', async (t) => {
  const { driver } = await startProgram(t);
  await setWidth(driver, 1200);
  await search(driver, 'Alma 32');
  await waitForChapter(driver, 'Alma 32');
  const low = await verseLine(driver, 12);
  // The verse's foot 10 px above the foot of the main area.
  await driver.executeScript(`
    const area = document.querySelector('.app-content');
    area.scrollTop += arguments[0].getBoundingClientRect().bottom - area.getBoundingClientRect().bottom + 10;`, low);
  await low.click();
  await (await find(driver, '.verse-toolbar [title="Add note"]')).click();
  await find(driver, '.note-editor textarea');
  await waitFor(
    driver,
    'Save and Cancel in view',
    `const area = document.querySelector('.app-content').getBoundingClientRect();
     const buttons = [...document.querySelectorAll('.note-editor-btn')];
     return buttons.length > 0 && buttons.every((b) => b.getBoundingClientRect().bottom <= area.bottom) ? 'shown' : null;`,
  );
  await (await find(driver, '.note-editor textarea')).sendKeys('Faith is like a seed.');
  await saveScreenshots(driver, 'note-editor-low', [1200]);
});
