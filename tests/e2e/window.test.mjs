import assert from 'node:assert/strict';
import { test } from 'node:test';
import { programForFile } from './support/app.mjs';
import { x11Windows } from './support/x11.mjs';

const POLICY =
  "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; " +
  "font-src 'self' data:; object-src 'none'; base-uri 'none'; frame-src 'none'; frame-ancestors 'none'; " +
  "connect-src 'self' ipc: app://lectaria";

const program = programForFile();

test('one window titled "Lectaria", 1200 by 800', async () => {
  const windows = (await x11Windows()).filter((window) => window.title === 'Lectaria');
  assert.deepEqual(windows, [{ title: 'Lectaria', width: 1200, height: 800 }]);
  const rect = await program.app.driver.manage().window().getRect();
  assert.deepEqual([rect.width, rect.height], [1200, 800]);
});

test('the page is served from app://', async () => {
  assert.equal(await program.app.driver.getCurrentUrl(), 'app://lectaria/index.html');
  assert.equal(await program.app.driver.executeScript('return window.isSecureContext'), true);
  // The window hands the document over with the load, so its policy travels in it.
  const policy = await program.app.driver.executeScript(
    `return [...document.querySelectorAll('meta[http-equiv="Content-Security-Policy"]')].map((meta) => meta.content)`,
  );
  assert.deepEqual(policy, [POLICY.replace("frame-ancestors 'none'; ", '')]);
});

test('the served document is the one the page shell describes', async () => {
  const document = await program.app.driver.executeAsyncScript(`
    const done = arguments[arguments.length - 1];
    fetch('/index.html').then((response) => response.text()).then((html) => {
      const served = new DOMParser().parseFromString(html, 'text/html');
      const attribute = (selector, name) => [...served.querySelectorAll(selector)].map((e) => e.getAttribute(name));
      done({
        lang: served.documentElement.getAttribute('lang'),
        charset: attribute('meta[charset]', 'charset'),
        icon: [...served.querySelectorAll('link[rel="icon"]')].map((e) => [e.getAttribute('href'), e.getAttribute('type')]),
        viewport: attribute('meta[name="viewport"]', 'content'),
        title: served.title,
        scripts: [...served.querySelectorAll('script')].map((e) => [e.getAttribute('type'), e.getAttribute('src')]),
        styles: attribute('link[rel="stylesheet"]', 'href'),
        body: [...served.body.children].map((e) => [e.tagName, e.id, e.childNodes.length]),
      });
    }, (error) => done(String(error)));`);
  assert.equal(document.lang, 'en');
  assert.deepEqual(document.charset, ['UTF-8']);
  assert.deepEqual(document.icon, [['/favicon.svg', 'image/svg+xml']]);
  assert.deepEqual(document.viewport, ['width=device-width, initial-scale=1.0']);
  assert.equal(document.title, 'Lectaria');
  assert.equal(document.scripts.length, 1);
  assert.equal(document.scripts[0][0], 'module');
  assert.match(document.scripts[0][1], /^\/assets\/[^/]+\.js$/);
  assert.equal(document.styles.length, 1);
  assert.match(document.styles[0], /^\/assets\/[^/]+\.css$/);
  assert.deepEqual(document.body, [['DIV', 'root', 0]]);
  assert.equal(await program.app.driver.getTitle(), 'Lectaria');
});

test('every asset comes with the content-security policy and its content type', async () => {
  const assets = await program.app.driver.executeAsyncScript(`
    const done = arguments[arguments.length - 1];
    const fonts = [];
    for (const sheet of document.styleSheets)
      for (const rule of sheet.cssRules)
        if (rule instanceof CSSFontFaceRule) fonts.push(/url\\("?([^")]+)"?\\)/.exec(rule.style.getPropertyValue('src'))[1]);
    const paths = ['/index.html', '/favicon.svg', document.querySelector('script').getAttribute('src'),
                   document.querySelector('link[rel="stylesheet"]').getAttribute('href'), ...fonts];
    Promise.all(paths.map((path) => fetch(path).then((response) => ({
      path, status: response.status,
      type: response.headers.get('content-type'),
      policy: response.headers.get('content-security-policy'),
    })))).then(done, (error) => done(String(error)));`);
  const fonts = assets.filter((asset) => asset.path.endsWith('.woff2'));
  // Three faces each of the interface, scripture and display families.
  assert.equal(fonts.length, 9);
  for (const font of fonts) {
    assert.match(font.path, /^\/assets\/(inter|eb-garamond|cormorant-garamond)-[a-z]+-[^/]+\.woff2$/);
  }
  const expectedType = { html: 'text/html', svg: 'image/svg+xml', js: 'text/javascript', css: 'text/css', woff2: 'font/woff2' };
  for (const asset of assets) {
    assert.equal(asset.status, 200, asset.path);
    assert.equal(asset.type.split(';')[0], expectedType[asset.path.split('.').pop()], asset.path);
    assert.equal(asset.policy, POLICY, asset.path);
  }
});
