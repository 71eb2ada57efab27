// The page's main checks in each of the three engines at once: Chromium,
// Firefox and WebKit. Every program starts and plays a session of the corpus
// to its kept end (Chromium plays the whole corpus in replays.test.mjs, the
// others one session a program here), the keyboard walks the bar, answers
// are typed in the terminal, Resume plays on after a reload, F9 rewinds in
// place, a shared link plays, and a first visit leaves the page playable
// offline. What an engine lacks is named where its check is skipped.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { after, before, describe, test } from 'node:test';

import { serveSite } from '../serve.mjs';
import { linkFragment } from '../share.js';
import { readTape, thinChecks } from '../tape.js';
import { ENGINES } from './engines.mjs';
import { DRIVE_C, PROGRAMS, assertEndedAsKept, corpusSessions, pageUrl, sessionEnd, site as siteDir } from './harness.mjs';

const ENDED = '^(done [0-9a-f]{64}|\\S+ — (ended|stopped|failed).*)$';
const firstFrame = () => window.dosdeckFirstFrameMs !== undefined;
const shows = (text) => document.getElementById('stdout').textContent.includes(text);
const hasEnded = (ended) => new RegExp(ended).test(document.title);
// Shown, and not only holding its place (as Resume does until there is a session to offer).
const visible = (id) => {
  const element = document.getElementById(id);
  return !!element && element.getClientRects().length > 0 && getComputedStyle(element).visibility === 'visible';
};
// The element that has the keyboard: its id, or the terminal's.
const focused = () => (document.getElementById('terminal').contains(document.activeElement)
  ? 'terminal' : document.activeElement.id || document.activeElement.tagName);

// The canvas by the SHA-256 of its pixels.
async function canvasHash() {
  const canvas = document.getElementById('canvas');
  const pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', pixels));
  return [...digest].map((byte) => byte.toString(16).padStart(2, '0')).join('');
}

// The session kept for Resume of a program, or null.
function keptSession(program) {
  return new Promise((resolve, reject) => {
    const opening = indexedDB.open('dosdeck-sessions', 1);
    opening.onupgradeneeded = () => opening.result.createObjectStore('unfinished');
    opening.onerror = () => reject(opening.error);
    opening.onsuccess = () => {
      const get = opening.result.transaction('unfinished').objectStore('unfinished').get(program);
      get.onsuccess = () => resolve(get.result ?? null);
      get.onerror = () => reject(get.error);
    };
  });
}

// One session a program, one that needs no picture picked (bmpview's
// missing picture is typed by name): every program starts and ends as kept.
function sessionPerProgram() {
  const sessions = corpusSessions();
  return PROGRAMS.map(({ name }) => {
    const own = sessions.filter((session) => session.program === name);
    return name === 'bmpview' ? own.find((session) => session.name === 'missing') : own[0];
  });
}

// A check that hangs (a driver that no longer answers) fails by its name rather than hold the run up.
const CHECK_TIMEOUT_MS = 120000;
const check = (name, options, body) => test(name, { timeout: CHECK_TIMEOUT_MS, ...options }, body);

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Until condition() holds, over the page's loads meanwhile.
async function until(condition, what, timeoutMs = 30000) {
  const end = Date.now() + timeoutMs;
  while (!(await condition().catch(() => false))) {
    assert.ok(Date.now() < end, 'waited in vain: ' + what);
    await pause(50);
  }
}

function checksIn(engine) {
  let browser;
  let server;
  let origin;

  before(async () => {
    assert.ok(fs.existsSync(`${siteDir}/index.html`), 'web/build has not built the site');
    server = await serveSite(siteDir);
    origin = `http://127.0.0.1:${server.address().port}`;
    browser = await engine.launch();
  });

  after(async () => {
    await browser?.close();
    server?.close();
  });

  async function inTab(body, options) {
    const tab = await browser.newTab(options);
    try {
      return await body(tab);
    } finally {
      await tab.close();
    }
  }

  check('the engine is the one named', {}, () => inTab(async (tab) => {
    await tab.goto(origin + '/index.html');
    const agent = await tab.evaluate(() => navigator.userAgent);
    const engines = { chromium: /Chrome\//, firefox: /Gecko\/\d+ Firefox\//, webkit: /^(?!.*Chrome).*AppleWebKit\/.* Safari\// };
    assert.match(agent, engines[engine.name]);
  }));

  describe('every program starts and plays a session of the corpus to its kept end',
    { skip: engine.name === 'chromium' && 'Chromium plays the whole corpus in replays.test.mjs', concurrency: engine.atOnce },
    () => {
      for (const session of sessionPerProgram()) {
        check(session.id, {}, () => inTab(async (tab) => {
          const stdin = session.stdin ? fs.readFileSync(session.stdin, 'utf8') : null;
          await tab.goto(pageUrl(origin, session.program, { script: fs.readFileSync(session.script, 'utf8'), stdin }));
          await tab.waitFor(hasEnded, ENDED, 60000);
          const got = await tab.evaluate(sessionEnd, DRIVE_C);
          assertEndedAsKept(session, got);
        }));
      }
    });

  check('the keyboard walks from the screen through the bar and back; the program gets none of it', {}, () => inTab(async (tab) => {
    await tab.goto(origin + '/index.html?program=serpent');
    await tab.waitFor(firstFrame);
    await tab.click('#canvas');
    assert.equal(await tab.evaluate(focused), 'canvas');
    await tab.press('Tab');
    assert.equal(await tab.evaluate(focused), 'restart');
    await tab.press('Tab');
    assert.equal(await tab.evaluate(focused), 'stop');
    await tab.press('Shift+Tab');
    assert.equal(await tab.evaluate(focused), 'restart');
    await tab.press('Escape');
    assert.equal(await tab.evaluate(focused), 'canvas', 'Esc goes back to the screen');
    assert.equal(await tab.title(), 'serpent — dosdeck', 'the Esc was not the game\'s');
    await tab.press('Escape');  // the game's now: GAME OVER!
    await tab.press('Space');
    assert.equal(await tab.waitFor(() => /ended/.test(document.title) && document.title), 'serpent — ended');
  }));

  check('a line typed in the terminal reaches the program once', {}, () => inTab(async (tab) => {
    await tab.goto(origin + '/index.html?program=spiralfill');
    await tab.waitFor(shows, 'n=?');
    assert.equal(await tab.evaluate(focused), 'terminal');
    await tab.type('9');
    await tab.press('Backspace');
    await tab.type('2');
    await tab.press('Enter');
    await tab.waitFor(() => /1\s+2\s*\r?\n\s*4\s+3/.test(document.getElementById('stdout').textContent));
    assert.equal(await tab.title(), 'spiralfill — dosdeck', 'still waiting for its key');
    await tab.press('x');
    assert.equal(await tab.waitFor(() => /ended/.test(document.title) && document.title), 'spiralfill — ended');
  }));

  check('a game reloaded mid-way is offered again and resumes to the screen it was left on', {}, () => inTab(async (tab) => {
    await tab.goto(origin + '/index.html?program=serpent');
    await tab.waitFor(firstFrame);
    await tab.press('ArrowDown');
    await pause(600);
    await tab.press('p');
    await until(async () => /^key p$/m.test(await tab.evaluate(keptSession, 'serpent') ?? ''), 'kept once paused');
    const paused = await tab.evaluate(canvasHash);
    await tab.reload();
    await tab.waitFor(firstFrame);
    assert.ok(await tab.waitFor(visible, 'resume'), 'Resume is offered');
    await tab.click('#resume');
    await until(async () => await tab.evaluate(firstFrame) && await tab.evaluate(canvasHash) === paused,
      'the resumed game shows the paused screen');
    assert.equal(await tab.evaluate(visible, 'resume'), false, 'no longer offered');
  }));

  check('F9 goes back in place, without loading the page again', {}, () => inTab(async (tab) => {
    await tab.goto(origin + '/index.html?program=serpent');
    await tab.waitFor(firstFrame);
    await tab.evaluate(() => { window.rewindMarker = 'the same page'; });
    await tab.press('ArrowDown');
    await pause(400);
    await tab.press('p');
    await tab.press('F9');
    await tab.waitFor(() => window.dosdeckRewound === 1);
    assert.equal(await tab.evaluate(() => window.rewindMarker), 'the same page');
    assert.equal(await tab.title(), 'serpent — dosdeck', 'still playing');
  }));

  check('a shared link plays to the screen the native replay ends on', {}, () => inTab(async (tab) => {
    const session = corpusSessions().find((one) => one.id === 'blockfall/drops_to_the_top');
    const tape = thinChecks(readTape(fs.readFileSync(session.script, 'utf8'), 'blockfall'));
    await tab.goto(`${origin}/index.html?program=blockfall${await linkFragment(tape)}`);
    await tab.waitFor(() => { const speed = document.getElementById('tape-speed'); return !!speed && !speed.hidden; });
    await tab.evaluate(() => {
      const speed = document.getElementById('tape-speed');
      speed.value = '16';
      for (const kind of ['input', 'change']) speed.dispatchEvent(new Event(kind, { bubbles: true }));
    });
    await tab.waitFor(hasEnded, ENDED, 60000);
    assert.equal(await tab.title(), 'done ' + session.screen);
  }));

  check('after a first visit a game and a console program play offline', {}, async (t) => {
    const own = await serveSite(siteDir);
    const at = `http://127.0.0.1:${own.address().port}`;
    try {
      await inTab(async (tab) => {
        await tab.goto(at + '/index.html');
        if (!(await tab.evaluate(() => 'serviceWorker' in navigator))) {
          t.skip(`${engine.name} has no service worker here (navigator.serviceWorker is missing), so the page is not kept offline`);
          return;
        }
        await tab.waitFor(async () => {
          const names = await caches.keys();
          const cache = names.length === 1 && await caches.open(names[0]);
          return !!cache && !!(await cache.match('programs/serpent.wasm')) && !!(await cache.match('programs/spiralfill.wasm'));
        });
        own.close();
        own.closeAllConnections();
        await tab.goto(at + '/index.html?program=serpent');
        await tab.waitFor(firstFrame);
        await tab.goto(at + '/index.html?program=spiralfill');
        await tab.waitFor(shows, 'n=?');
      });
    } finally {
      own.close();
    }
  });
}

describe('the page in every engine', { concurrency: true }, () => {
  for (const engine of ENGINES) {
    describe(engine.name, { skip: engine.missing() ?? false, concurrency: engine.atOnce }, () => checksIn(engine));
  }
});
