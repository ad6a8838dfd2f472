import assert from 'node:assert/strict';
import { test } from 'node:test';
import { Origin } from 'selenium-webdriver';
import { find, findByText, saveScreenshot, startProgram, texts, waitFor, waitForTexts } from './support/page.mjs';

const DEFAULT_ORDER = [
  'BOOK OF MORMON', 'BIBLE', 'D&C', 'PEARL OF GREAT PRICE', 'COPTIC',
  'DEAD SEA SCROLLS', 'RUSSIAN ORTHODOX', 'ANCIENT WITNESSES', 'HYMNS',
];

const tab = (driver, key) => findByText(driver, '.volume-nav-tab', key);

test('a tab dragged more than 8 pixels onto another moves there and keeps its place after a restart', async (t) => {
  const program = await startProgram(t);
  let { driver } = program;
  assert.deepEqual(await texts(driver, '.volume-nav-tab'), DEFAULT_ORDER);

  // Eight pixels sideways are still a click: the tab opens and nothing moves.
  await driver.actions().move({ origin: await tab(driver, 'BIBLE') }).press()
    .move({ origin: Origin.POINTER, x: 8 }).release().perform();
  await findByText(driver, '.volume-nav-tab.active', 'BIBLE');
  assert.deepEqual(await texts(driver, '.volume-nav-tab'), DEFAULT_ORDER);

  // One pixel more starts a drag; the first tab dropped on the fourth lands after it.
  const draggedOrOver = () => texts(driver, '.volume-nav-tab.dragging, .volume-nav-tab.drag-over');
  await driver.actions().move({ origin: await tab(driver, 'BOOK OF MORMON') }).press()
    .move({ origin: Origin.POINTER, x: 8 }).perform();
  assert.deepEqual(await draggedOrOver(), []);
  await driver.actions().move({ origin: Origin.POINTER, x: 1 }).perform();
  assert.deepEqual(await waitForTexts(driver, '.volume-nav-tab.dragging', ['BOOK OF MORMON']), ['BOOK OF MORMON']);
  await driver.actions().move({ origin: await tab(driver, 'PEARL OF GREAT PRICE') }).perform();
  const over = ['PEARL OF GREAT PRICE'];
  assert.deepEqual(await waitForTexts(driver, '.volume-nav-tab.drag-over', over), over);
  await driver.actions().release().perform();
  const moved = ['BIBLE', 'D&C', 'PEARL OF GREAT PRICE', 'BOOK OF MORMON', ...DEFAULT_ORDER.slice(4)];
  assert.deepEqual(await waitForTexts(driver, '.volume-nav-tab', moved), moved);
  assert.deepEqual(await draggedOrOver(), []);
  assert.deepEqual(await texts(driver, '.volume-nav-tab.active'), ['BIBLE']);

  await program.restart();
  driver = program.driver;
  assert.deepEqual(await texts(driver, '.volume-nav-tab'), moved);
  // The active tab is not kept: every start opens the Book of Mormon.
  assert.deepEqual(await texts(driver, '.volume-nav-tab.active'), ['BOOK OF MORMON']);
});

const themeOf = (driver) =>
  driver.executeScript(`return {
    theme: document.documentElement.getAttribute('data-theme'),
    button: document.querySelector('.header-actions .header-btn').title,
    background: getComputedStyle(document.body).backgroundColor,
  }`);

test('the theme button switches between light and dark, and the choice survives a restart', async (t) => {
  const program = await startProgram(t);
  let { driver } = program;
  const light = { theme: 'light', button: 'Switch to dark mode', background: 'rgb(250, 246, 240)' };
  const dark = { theme: 'dark', button: 'Switch to light mode', background: 'rgb(28, 26, 36)' };
  assert.deepEqual(await themeOf(driver), light);

  await (await find(driver, '[title="Switch to dark mode"]')).click();
  await waitFor(driver, 'the dark theme', "return document.documentElement.getAttribute('data-theme') === 'dark'");
  assert.deepEqual(await themeOf(driver), dark);
  await find(driver, '.home-votd');
  await saveScreenshot(driver, 'home-dark');

  await program.restart();
  driver = program.driver;
  assert.deepEqual(await themeOf(driver), dark);
  await (await find(driver, '[title="Switch to light mode"]')).click();
  await waitFor(driver, 'the light theme', "return document.documentElement.getAttribute('data-theme') === 'light'");
  assert.deepEqual(await themeOf(driver), light);
});
