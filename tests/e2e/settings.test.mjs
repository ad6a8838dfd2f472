import assert from 'node:assert/strict';
import { test } from 'node:test';
import { Key } from 'selenium-webdriver';
import { invoke } from './support/app.mjs';
import {
  dismissFirstRun,
  find,
  findByText,
  saveScreenshots,
  search,
  skipTutorial,
  startProgram,
  texts,
  waitFor,
  waitForChapter,
} from './support/page.mjs';

const counter = async (driver) => (await texts(driver, '.tutorial-counter'))[0] ?? null;
const tutorialShown = (driver) => driver.executeScript("return document.querySelector('.tutorial-overlay') !== null");

/** Presses a key on whatever has the keyboard focus. */
const press = (driver, key) => driver.actions().sendKeys(key).perform();

test('the first start shows the tutorial, which the keyboard walks to "Get Started"; a restart does not show it', async (t) => {
  const program = await startProgram(t, { keepTutorial: true });
  let { driver } = program;
  await find(driver, '.tutorial-card');
  assert.equal(await counter(driver), '1 / 8');
  assert.equal(await driver.executeScript('return document.activeElement.textContent'), 'Next');
  await saveScreenshots(driver, 'tutorial-first');

  for (let slide = 2; slide <= 8; slide += 1) {
    await press(driver, Key.ENTER);
    await findByText(driver, '.tutorial-counter', `${slide} / 8`);
    if (slide === 2 || slide === 5) await saveScreenshots(driver, `tutorial-slide-${slide}`, [1200, 520]);
  }
  assert.deepEqual(await texts(driver, '.tutorial-next'), ['Get Started']);
  assert.deepEqual(await texts(driver, '.tutorial-dot.completed'), Array(7).fill(''));
  await saveScreenshots(driver, 'tutorial-last', [1200, 520]);
  await press(driver, Key.ENTER);
  await waitFor(driver, 'the tutorial to go', "return document.querySelector('.tutorial-overlay') === null");
  await dismissFirstRun(driver);

  await program.restart();
  driver = program.driver;
  await find(driver, '.home-votd');
  assert.equal(await tutorialShown(driver), false);

  // Asked for again, it starts over.
  await (await find(driver, '[title="Tutorial"]')).click();
  await find(driver, '.tutorial-card');
  assert.equal(await counter(driver), '1 / 8');
  await skipTutorial(driver);
});

const verseFontSize = (driver) =>
  driver.executeScript("return getComputedStyle(document.querySelector('.verse-line')).fontSize");

async function openSettings(driver) {
  await (await find(driver, '[title="Settings"]')).click();
  return find(driver, '.settings-panel');
}

test('the font size applies to the verses at once and again after a restart', async (t) => {
  const program = await startProgram(t);
  let { driver } = program;
  await search(driver, 'Alma 32');
  await waitForChapter(driver, 'Alma 32');
  assert.equal(await verseFontSize(driver), '18px');

  await openSettings(driver);
  await findByText(driver, '.settings-label', 'Font Size: 18px');
  await saveScreenshots(driver, 'settings');
  await driver.executeScript("const area = document.querySelector('.app-content'); area.scrollTop = area.scrollHeight");
  await saveScreenshots(driver, 'settings-help', [1200, 520]);
  await driver.executeScript("document.querySelector('.app-content').scrollTop = 0");
  const slider = await find(driver, '#settings-font-size');
  for (let step = 0; step < 4; step += 1) await slider.sendKeys(Key.ARROW_RIGHT);
  await findByText(driver, '.settings-label', 'Font Size: 22px');
  assert.equal(
    await driver.executeScript("return document.documentElement.style.getPropertyValue('--verse-size')"),
    '22px',
  );
  assert.deepEqual(await invoke(driver, 'get_setting', { key: 'fontSize' }), { ok: '22' });

  await (await find(driver, '.settings-header .close-btn')).click();
  await search(driver, 'Alma 32');
  await waitForChapter(driver, 'Alma 32');
  assert.equal(await verseFontSize(driver), '22px');

  await program.restart();
  driver = program.driver;
  await search(driver, 'Alma 32');
  await waitForChapter(driver, 'Alma 32');
  assert.equal(await verseFontSize(driver), '22px');
  await openSettings(driver);
  await findByText(driver, '.settings-label', 'Font Size: 22px');
});

const themeShown = (driver) =>
  driver.executeScript(`return {
    theme: document.documentElement.getAttribute('data-theme'),
    stored: localStorage.getItem('theme'),
    active: [...document.querySelectorAll('.theme-btn.active')].map((b) => b.textContent),
  }`);

test('the theme buttons change the theme, which survives a restart', async (t) => {
  const program = await startProgram(t);
  let { driver } = program;
  await openSettings(driver);
  assert.deepEqual(await themeShown(driver), { theme: 'light', stored: 'light', active: ['Light'] });

  // By keyboard: from the close button the next stop is the first theme button.
  await (await find(driver, '.settings-header .close-btn')).sendKeys(Key.TAB);
  assert.equal(await driver.executeScript('return document.activeElement.textContent'), 'Light');
  await press(driver, Key.TAB);
  await press(driver, Key.ENTER);
  await waitFor(driver, 'the dark theme', "return document.documentElement.getAttribute('data-theme') === 'dark'");
  assert.deepEqual(await themeShown(driver), { theme: 'dark', stored: 'dark', active: ['Dark'] });

  const choose = async (label) => (await findByText(driver, '.theme-btn', label)).click();
  await choose('Light');
  await waitFor(driver, 'the light theme', "return document.documentElement.getAttribute('data-theme') === 'light'");
  await choose('Dark');
  await waitFor(driver, 'the dark theme', "return document.documentElement.getAttribute('data-theme') === 'dark'");
  assert.deepEqual(await themeShown(driver), { theme: 'dark', stored: 'dark', active: ['Dark'] });
  // The desktop under test asks for no dark colours.
  await choose('System');
  await waitFor(driver, 'the light theme', "return document.documentElement.getAttribute('data-theme') === 'light'");
  assert.deepEqual(await themeShown(driver), { theme: 'light', stored: 'system', active: ['System'] });
  await choose('Dark');
  await waitFor(driver, 'the dark theme', "return document.documentElement.getAttribute('data-theme') === 'dark'");

  await program.restart();
  driver = program.driver;
  await openSettings(driver);
  assert.deepEqual(await themeShown(driver), { theme: 'dark', stored: 'dark', active: ['Dark'] });
});

const banner = (driver) =>
  driver.executeScript(`const banner = document.querySelector('.tts-global-banner');
    return banner && {
      text: banner.querySelector('.tts-global-banner-text').textContent,
      fill: banner.querySelector('.tts-global-banner-fill').style.width,
    };`);

test('the voice set-up banner follows the set-up events and hides after the last', async (t) => {
  const { driver } = await startProgram(t);
  const progress = (stage, message, percent) =>
    invoke(driver, 'plugin:test|emit', { event: 'tts-setup-progress', payload: { stage, message, percent } });

  await progress('installing', 'Downloading voice engine — this may take a minute...', 43);
  await find(driver, '.tts-global-banner');
  assert.deepEqual(await banner(driver), {
    text: '♫Downloading voice engine — this may take a minute...43%',
    fill: '43%',
  });
  await search(driver, 'Alma 32');
  await waitForChapter(driver, 'Alma 32');
  await saveScreenshots(driver, 'banner', [1200, 520]);

  await progress('complete', 'Voice engine ready!', 100);
  await waitFor(driver, 'the complete banner', "return document.querySelector('.tts-global-banner-fill')?.style.width === '100%'");
  assert.deepEqual(await banner(driver), { text: '♫Voice engine ready!', fill: '100%' });
  await waitFor(driver, 'the banner to hide', "return document.querySelector('.tts-global-banner') === null");
});
