// The three browser engines the page is checked in, each behind the same few
// calls: Chromium through playwright-core, Firefox through WebDriver BiDi by
// puppeteer-core, and WebKitGTK's MiniBrowser through WebKitWebDriver by
// selenium-webdriver, under an X server of its own. A tab is a fresh profile
// (empty storage, no service worker yet); what a check does in it is written
// once, against Tab.
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';

import { launchOptions } from './harness.mjs';

const FIREFOX = '/usr/bin/firefox-esr';
const MINIBROWSER = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';
const WAIT_MS = 30000;

// A key as the checks name it ('Shift+Tab', 'F9', 'p', 'Space') into its
// modifiers and its key.
function chord(name) {
  const parts = name.split('+');
  return { modifiers: parts.slice(0, -1), key: parts[parts.length - 1] === 'Space' ? ' ' : parts[parts.length - 1] };
}

// What the three tabs share: waiting on the page, as the page's own script sees it.
class Tab {
  // Until fn(arg), run in the page, gives something truthy, which it returns.
  async waitFor(fn, arg, timeout = WAIT_MS) {
    const end = Date.now() + timeout;
    let last = null;
    for (;;) {
      try {
        const value = await this.evaluate(fn, arg);
        if (value) return value;
      } catch (error) {
        last = error;  // a page loading meanwhile has no document to ask yet
      }
      if (Date.now() > end) throw new Error(`waited in vain for ${fn}${last ? ': ' + last.message : ''}`);
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
  }

  title() {
    return this.evaluate(() => document.title);
  }
}

class PlaywrightTab extends Tab {
  constructor(context, page) {
    super();
    Object.assign(this, { context, page });
  }

  goto(url) { return this.page.goto(url); }
  reload() { return this.page.reload(); }
  evaluate(fn, arg) { return this.page.evaluate(fn, arg); }
  press(key) { return this.page.keyboard.press(key === 'Space' ? 'Space' : key); }
  type(text) { return this.page.keyboard.type(text); }
  click(selector) { return this.page.click(selector); }
  async resize(width, height) { await this.page.setViewportSize({ width, height }); }
  close() { return this.context.close(); }
}

class PuppeteerTab extends Tab {
  constructor(context, page) {
    super();
    Object.assign(this, { context, page });
  }

  async goto(url) { await this.page.goto(url); }
  async reload() { await this.page.reload(); }
  evaluate(fn, arg) { return this.page.evaluate(fn, arg); }
  async press(name) {
    const { modifiers, key } = chord(name);
    for (const modifier of modifiers) await this.page.keyboard.down(modifier);
    await this.page.keyboard.press(key);
    for (const modifier of modifiers.reverse()) await this.page.keyboard.up(modifier);
  }
  type(text) { return this.page.keyboard.type(text); }
  click(selector) { return this.page.click(selector); }
  resize(width, height) { return this.page.setViewport({ width, height }); }
  close() { return this.context.close(); }
}

class SeleniumTab extends Tab {
  constructor(driver, Key) {
    super();
    Object.assign(this, { driver, Key });
  }

  goto(url) { return this.driver.get(url); }
  reload() { return this.driver.navigate().refresh(); }
  // The function's source with its argument; a promise it gives is waited for.
  evaluate(fn, arg) {
    return this.driver.executeScript(`return (${fn}).apply(null, arguments)`, arg);
  }
  keyOf(key) {
    const named = { Escape: 'ESCAPE', Tab: 'TAB', Enter: 'ENTER', Shift: 'SHIFT', Backspace: 'BACK_SPACE', F9: 'F9',
      ArrowDown: 'ARROW_DOWN', ArrowUp: 'ARROW_UP', ArrowLeft: 'ARROW_LEFT', ArrowRight: 'ARROW_RIGHT' };
    return named[key] ? this.Key[named[key]] : key;
  }
  async press(name) {
    const { modifiers, key } = chord(name);
    let actions = this.driver.actions();
    for (const modifier of modifiers) actions = actions.keyDown(this.keyOf(modifier));
    actions = actions.keyDown(this.keyOf(key)).keyUp(this.keyOf(key));
    for (const modifier of modifiers.reverse()) actions = actions.keyUp(this.keyOf(modifier));
    await actions.perform();
  }
  async type(text) {
    for (const character of text) await this.press(character);
  }
  async click(selector) {
    const { By } = await import('selenium-webdriver');
    await this.driver.findElement(By.css(selector)).click();
  }
  async resize(width, height) {
    // The window's size with the page's viewport made the size asked for.
    const outer = await this.evaluate(() => [window.outerWidth - window.innerWidth, window.outerHeight - window.innerHeight]);
    await this.driver.manage().window().setRect({ width: width + outer[0], height: height + outer[1] });
  }
  close() { return this.driver.quit(); }
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// A process the engine started, ended with it, by its own id.
function ending(child) {
  return () => new Promise((resolve) => {
    if (child.exitCode !== null || child.signalCode !== null) return resolve();
    child.once('exit', resolve);
    child.kill();
  });
}

// An X server of its own, on the display it picked.
async function startXvfb() {
  const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1920x1200x24', '-nolisten', 'tcp'],
    { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
  const display = await new Promise((resolve, reject) => {
    xvfb.once('exit', () => reject(new Error('Xvfb did not start')));
    xvfb.stdio[3].once('data', (data) => resolve(':' + data.toString().trim()));
  });
  return { display, stop: ending(xvfb) };
}

async function driverReady(port) {
  const end = Date.now() + WAIT_MS;
  while (Date.now() < end) {
    const ready = await fetch(`http://127.0.0.1:${port}/status`).then((r) => r.json()).then((s) => s.value.ready, () => false);
    if (ready) return;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  throw new Error('WebKitWebDriver did not answer');
}

// A MiniBrowser session; one whose browser does not come up in time (as
// happens on a loaded machine) is given up and asked for once more.
const SESSION_START_MS = 30000;

async function newSession(Builder, port) {
  for (let attempt = 1; ; ++attempt) {
    const building = new Builder().usingServer(`http://127.0.0.1:${port}`).withCapabilities({
      browserName: 'MiniBrowser', 'webkitgtk:browserOptions': { binary: MINIBROWSER, args: ['--automation'] },
    }).build();
    let timer;
    const late = new Promise((resolve, reject) => {
      timer = setTimeout(() => reject(new Error(`MiniBrowser did not start in ${SESSION_START_MS / 1000} s`)), SESSION_START_MS);
    });
    try {
      return await Promise.race([building, late]);
    } catch (error) {
      // The session may still come: it is ended then, so that the driver is free for the next.
      building.then((session) => session.quit(), () => {});
      if (attempt === 2) throw error;
    } finally {
      clearTimeout(timer);
    }
  }
}

const onPath = (program) => spawnSync('sh', ['-c', `command -v ${program}`]).status === 0;

// Firefox sometimes answers the first tab of a new context with "BrowsingContext
// does no longer exist" while another context of the browser is closing: the
// tab was never the page's, so asking once more is no retry of a check.
async function newFirefoxPage(context) {
  try {
    return await context.newPage();
  } catch (error) {
    if (!/BrowsingContext does no longer exist/.test(error.message)) throw error;
    return context.newPage();
  }
}

export const ENGINES = [
  {
    name: 'chromium',
    // How many of its checks run at once.
    atOnce: 2,
    missing: () => (onPath('chromium') || onPath('chromium-browser') ? null : 'chromium is not installed'),
    async launch() {
      const { chromium } = await import('playwright-core');
      const browser = await chromium.launch(launchOptions());
      return {
        async newTab(options = {}) {
          const context = await browser.newContext(options);
          return new PlaywrightTab(context, await context.newPage());
        },
        close: () => browser.close(),
      };
    },
  },
  {
    name: 'firefox',
    atOnce: 2,
    missing: () => (fs.existsSync(FIREFOX) ? null : 'firefox-esr is not installed'),
    async launch() {
      const { default: puppeteer } = await import('puppeteer-core');
      const browser = await puppeteer.launch({ browser: 'firefox', executablePath: FIREFOX, headless: true,
        protocol: 'webDriverBiDi' });
      return {
        async newTab({ viewport } = {}) {
          const context = await browser.createBrowserContext();
          const page = await newFirefoxPage(context);
          await page.setViewport(viewport ?? { width: 1400, height: 1100 });
          return new PuppeteerTab(context, page);
        },
        close: () => browser.close(),
      };
    },
  },
  {
    name: 'webkit',
    // The driver runs one session at a time: a check waiting its turn would use up its time limit.
    atOnce: 1,
    missing: () => (!fs.existsSync(MINIBROWSER) ? 'WebKitGTK\'s MiniBrowser is not installed'
      : !onPath('WebKitWebDriver') ? 'webkit2gtk-driver is not installed'
        : !onPath('Xvfb') ? 'xvfb is not installed' : null),
    async launch() {
      const { Builder, Key } = await import('selenium-webdriver');
      const x = await startXvfb();
      const port = await freePort();
      const driver = spawn('WebKitWebDriver', ['--port=' + port], { env: { ...process.env, DISPLAY: x.display },
        stdio: 'ignore' });
      const stopDriver = ending(driver);
      await driverReady(port);
      // The driver runs one session at a time: a tab waits for the one before it to close.
      let previous = Promise.resolve();
      return {
        async newTab({ viewport } = {}) {
          const turn = previous;
          let release;
          previous = new Promise((resolve) => { release = resolve; });
          await turn;
          let session;
          try {
            session = await newSession(Builder, port);
          } catch (error) {
            release();
            throw error;
          }
          const tab = new SeleniumTab(session, Key);
          const quit = tab.close.bind(tab);
          tab.close = () => quit().finally(release);
          try {
            await tab.resize(viewport?.width ?? 1400, viewport?.height ?? 1100);
          } catch (error) {
            await tab.close().catch(() => {});
            throw error;
          }
          return tab;
        },
        async close() {
          await stopDriver();
          await x.stop();
        },
      };
    },
  },
];
