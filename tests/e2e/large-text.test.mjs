// Text at twice its size (WCAG 1.4.4) cuts or hides nothing the reader needs:
// every volume tab, the player bar's status line, the assistant's title and
// close button, the tutorial's Skip and dots, on screen and unclipped, in
// both themes, with the page's largest verse size. Twice the size comes two
// ways. The view's zoom at 2 (the test build's "plugin:test|zoom") lays the
// page out in half the window's width, at 1200 and 700 px. Text zoom
// doubles the size of every text the style sheet sets while the boxes and the
// window's width, which the width media queries see, stay as they are: there
// only what the page measures of its own room can answer, at 1200, 700, 520
// and 360 px.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { invoke } from './support/app.mjs';
import { contrastFaults, settled } from './support/contrast.mjs';
import { clickByText, find, saveScreenshot, startProgram, waitFor, waitForChapter } from './support/page.mjs';
import { voicePrograms } from './support/voices.mjs';

const TWICE = 2;
const LARGEST_VERSE_SIZE = 24;

async function show(driver, { width, zoom, theme, verseSize }) {
  await driver.manage().window().setRect({ width, height: 800 });
  await waitFor(driver, `a window ${width} px wide`, 'return innerWidth === Math.floor(arguments[0])', width / zoom);
  await driver.executeScript(
    `const root = document.documentElement;
     root.style.setProperty('--verse-size', arguments[0]);
     root.setAttribute('data-theme', arguments[1]);`,
    verseSize,
    theme,
  );
  await settled(driver);
}

// What the view's text zoom does: every font size the style sheets give in
// pixels is multiplied (the verse size the page sets: by the caller).
const ZOOM_TEXT = `
  const factor = arguments[0];
  const scale = (style) => {
    const size = /^([0-9.]+)px$/.exec(style.getPropertyValue('font-size').trim());
    if (size) style.setProperty('font-size', parseFloat(size[1]) * factor + 'px', style.getPropertyPriority('font-size'));
  };
  const walk = (rules) => {
    for (const rule of rules) {
      if (rule.style) scale(rule.style);
      if (rule.cssRules) walk(rule.cssRules);
    }
  };
  for (const sheet of document.styleSheets) walk(sheet.cssRules);`;

// Each element of the selectors that lies outside the window, outside an
// ancestor that clips it (up to the first fixed one, which places it), or
// whose content overflows its own box.
const CLIPPED = `
  const view = { left: 0, top: 0, right: innerWidth, bottom: innerHeight };
  const outside = (box, frame) =>
    box.left < frame.left - 0.5 || box.right > frame.right + 0.5 || box.top < frame.top - 0.5 || box.bottom > frame.bottom + 0.5;
  const faults = [];
  for (const selector of arguments[0]) {
    const found = [...document.querySelectorAll(selector)];
    if (found.length === 0) faults.push(selector + ': not shown');
    for (const element of found) {
      const name = selector + ' ' + (element.title || element.textContent.trim()).slice(0, 24);
      const box = element.getBoundingClientRect();
      if (box.width === 0 || box.height === 0) faults.push(name + ': no box');
      else if (outside(box, view)) faults.push(name + ': off screen ' + JSON.stringify(box));
      if (element.scrollWidth > element.clientWidth + 1 || element.scrollHeight > element.clientHeight + 1)
        faults.push(name + ': content cut');
      for (let above = element; above && getComputedStyle(above).position !== 'fixed'; ) {
        above = above.parentElement;
        if (!above) break;
        const style = getComputedStyle(above);
        if (style.overflowX === 'visible' && style.overflowY === 'visible') continue;
        if (outside(box, above.getBoundingClientRect())) faults.push(name + ': clipped by ' + above.className);
      }
    }
  }
  return faults;`;

const clipped = (driver, selectors) => driver.executeScript(CLIPPED, selectors);

const READER = ['.volume-nav-tab', '.tts-player-verse', '.tts-player-title', '.ai-panel-title span', '.ai-close-btn'];
const TUTORIAL = ['.tutorial-skip', '.tutorial-dot', '.tutorial-title'];

async function openEverything(driver) {
  await clickByText(driver, '.book-list-item-name', 'Alma');
  await clickByText(driver, '.chapter-grid-btn', '32');
  await waitForChapter(driver, 'Alma 32');
  await (await find(driver, '.read-aloud-btn')).click();
  await waitFor(driver, 'the bar playing', "return document.querySelector('.tts-player-verse')?.textContent === 'Playing'");
  await (await find(driver, '.header-btn[title="AI Assistant"]')).click();
  await find(driver, '.ai-panel-title');
}

async function faultsAt(driver, way, { widths, zoom, verseSize }) {
  const faults = [];
  for (const width of widths) {
    for (const theme of ['light', 'dark']) {
      await show(driver, { width, zoom, theme, verseSize: `${verseSize}px` });
      const where = `${way} at ${width} px, ${theme}`;
      const name = `large-text-${way.replace(/ /g, '-')}-${theme}-${width}`;
      for (const fault of await clipped(driver, READER)) faults.push(`${where}: ${fault}`);
      // The body ends where the bar begins, however tall the bar has grown.
      const gap = await driver.executeScript(`
        const bar = document.querySelector('.tts-player').getBoundingClientRect();
        return Math.round(document.querySelector('.app-body').getBoundingClientRect().bottom - bar.top);`);
      if (gap !== 0) faults.push(`${where}: the body ends ${gap} px below the top of the player bar`);
      for (const fault of (await contrastFaults(driver, { disabledRatio: 3 })).faults) faults.push(`${where}: ${fault}`);
      await saveScreenshot(driver, `${name}-reader`);

      // The page's own clicks: a control the layout hides must fail the measures below, not the click.
      await driver.executeScript(`document.querySelector('.header-btn[title="Tutorial"]').click()`);
      await waitFor(
        driver,
        'the tutorial at rest',
        "return document.querySelector('.tutorial-overlay')?.getAnimations({ subtree: true }).length === 0",
      );
      const scrolled = await driver.executeScript("return document.querySelector('.tutorial-card').scrollTop");
      if (scrolled !== 0) faults.push(`${where}: the tutorial opened scrolled by ${scrolled} px`);
      for (const fault of await clipped(driver, TUTORIAL)) faults.push(`${where}: ${fault}`);
      await saveScreenshot(driver, `${name}-tutorial`);
      await driver.executeScript("document.querySelector('.tutorial-skip').click()");
      await waitFor(driver, 'the tutorial gone', "return document.querySelector('.tutorial-overlay') === null");
    }
  }
  return faults;
}

test('at the view\'s zoom 2, in both themes, the tabs, the player bar, the assistant and the tutorial show whole', async (t) => {
  const { driver } = await startProgram(t, { prepare: voicePrograms({ seconds: 30 }) });
  await openEverything(driver);
  await invoke(driver, 'plugin:test|zoom', { level: TWICE });
  const options = { widths: [1200, 700], zoom: TWICE, verseSize: LARGEST_VERSE_SIZE };
  assert.deepEqual(await faultsAt(driver, 'zoom 2', options), []);
});

test('at text zoom 2, in both themes, the tabs, the player bar, the assistant and the tutorial show whole', async (t) => {
  const { driver } = await startProgram(t, { prepare: voicePrograms({ seconds: 30 }) });
  await openEverything(driver);
  await driver.executeScript(ZOOM_TEXT, TWICE);
  const options = { widths: [1200, 700, 520, 360], zoom: 1, verseSize: LARGEST_VERSE_SIZE * TWICE };
  assert.deepEqual(await faultsAt(driver, 'text zoom 2', options), []);
});
