// The page on the screens people have: the game's screen fills the page's
// height on a 1080p monitor, at 125 % display scaling and on a phone held
// sideways; on a touch device the program's keys are buttons on the
// screen, a held one repeats, and on tilepair a tap clicks and a long press
// right-clicks.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { linkFragment } from '../share.js';
import { readTape, thinChecks } from '../tape.js';

import { PROGRAMS, corpus, openBrowser, waitForEnd, waitForFirstFrame, waitForOutput } from './harness.mjs';

const PHONE_SIDEWAYS = { viewport: { width: 844, height: 390 }, deviceScaleFactor: 3, hasTouch: true, isMobile: true };
const PHONE_UPRIGHT = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, hasTouch: true, isMobile: true };
const LAYOUTS = [
  ['a 1080p monitor', { viewport: { width: 1920, height: 955 }, deviceScaleFactor: 1 }],
  ['125 % display scaling', { viewport: { width: 1536, height: 730 }, deviceScaleFactor: 1.25 }],
  ['a phone held sideways', PHONE_SIDEWAYS],
];

let site;

before(async () => {
  site = await openBrowser();
});

after(async () => {
  await site?.close();
});

const playing = (contextOptions, query, body) => site.withPageAt(contextOptions, query, body);

async function canvasSize(page) {
  return page.evaluate(() => {
    const canvas = document.getElementById('canvas');
    const box = canvas.getBoundingClientRect();
    return { x: box.x, y: box.y, width: box.width, height: box.height, ratio: devicePixelRatio,
      factor: Number(canvas.dataset.factor), rendering: getComputedStyle(canvas).imageRendering };
  });
}

// A finger on the page, held for the milliseconds given.
async function touch(context, page, x, y, heldMs) {
  const cdp = await context.newCDPSession(page);
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x, y }] });
  await page.waitForTimeout(heldMs);
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  await cdp.detach();
}

async function centreOf(locator) {
  const box = await locator.boundingBox();
  return [box.x + box.width / 2, box.y + box.height / 2];
}

async function recording(page, name) {
  await page.getByRole('button', { name: 'Stop and keep the recording' }).click();
  await waitForEnd(page);
  return page.evaluate(async (file) => {
    const link = document.querySelector(`a[download="${file}"]`);
    return (await fetch(link.href)).text();
  }, name + '-session.txt');
}

describe('the screen fills the space it has', () => {
  for (const [what, options] of LAYOUTS) {
    for (const program of ['serpent', 'tilepair']) {
      test(`${program} on ${what}: at least 80 % of the page's height, sharp, whole`, async () => {
        await playing(options, 'program=' + program, async (page) => {
          await waitForFirstFrame(page);
          const size = await canvasSize(page);
          const { width, height } = options.viewport;
          assert.ok(size.height >= 0.8 * height, `${size.width}x${size.height} on ${width}x${height}`);
          assert.ok(size.y >= 0 && size.x >= 0 && size.y + size.height <= height + 0.5 && size.x + size.width <= width + 0.5,
            'on the page, not past its edges');
          assert.equal(size.rendering, 'pixelated');
          assert.ok(Math.abs(size.width * 3 - size.height * 4) < 4 / size.ratio, 'the shape of the screen');
          if (Number.isInteger(size.factor)) {
            assert.equal(Math.round(size.width * size.ratio), 640 * size.factor);
            assert.equal(Math.round(size.height * size.ratio), 480 * size.factor);
          }
          assert.ok(size.factor >= 1);
        });
      });
    }
  }

  test('a phone held upright: the screen takes the width, the keys go below it', async () => {
    await playing(PHONE_UPRIGHT, 'program=blockfall', async (page) => {
      await waitForFirstFrame(page);
      const size = await canvasSize(page);
      assert.ok(size.width >= 0.95 * 390, `${size.width} wide`);
      const left = await page.getByRole('button', { name: 'Left', exact: true }).boundingBox();
      assert.ok(left.y >= size.y + size.height, 'below the screen');
      assert.ok(left.y + left.height <= 844, 'on the page');
    });
  });

  test("a console program's terminal fits a phone held sideways", async () => {
    await playing(PHONE_SIDEWAYS, 'program=spiralfill', async (page) => {
      await waitForOutput(page, 'n=?');
      const box = await page.locator('#terminal .xterm-screen').boundingBox();
      assert.ok(box.x >= 0 && box.x + box.width <= 844 && box.y + box.height <= 390, JSON.stringify(box));
      assert.ok(box.width >= 0.6 * 844 || box.height >= 0.6 * 390, 'and uses the space it has');
    });
  });
});

describe('keys on the screen of a touch device', () => {
  for (const program of PROGRAMS.filter((p) => p.graphical)) {
    test(`${program.name}: a button for each of its keys, named as the scripts name them`, async () => {
      await playing(PHONE_SIDEWAYS, 'program=' + program.name, async (page) => {
        await page.waitForSelector('#keys-right .key, #keys-left .key');
        const names = await page.locator('.keys .key').evaluateAll((buttons) => buttons.map((b) => (b.querySelector('.name') ?? b).textContent));
        assert.deepEqual([...names].sort(), [...program.keys].sort());
        for (const name of program.keys) assert.ok(await page.getByRole('button', { name, exact: true }).isVisible(), name);
      });
    });
  }

  test('none on a screen without touch', async () => {
    await playing(LAYOUTS[0][1], 'program=serpent', async (page) => {
      await waitForFirstFrame(page);
      assert.equal(await page.locator('.keys .key').count(), 0);
    });
  });

  test('the buttons play the game: Esc ends serpent, Space closes its end screen', async () => {
    await playing(PHONE_SIDEWAYS, 'program=serpent', async (page) => {
      await waitForFirstFrame(page);
      await page.getByRole('button', { name: 'Esc', exact: true }).tap();
      await page.waitForTimeout(300);
      assert.equal(await page.title(), 'serpent — dosdeck');
      await page.getByRole('button', { name: 'Space', exact: true }).tap();
      assert.equal(await waitForEnd(page), 'serpent — ended');
    });
  });

  test('a held button repeats as a held key does; a tap gives one key', async () => {
    await playing(PHONE_SIDEWAYS, 'program=blockfall&record=1', async (page, context) => {
      await waitForFirstFrame(page);
      await page.getByRole('button', { name: 'p', exact: true }).tap();
      const [x, y] = await centreOf(page.getByRole('button', { name: 'Right', exact: true }));
      await touch(context, page, x, y, 60);
      await page.waitForTimeout(200);
      await touch(context, page, ...(await centreOf(page.getByRole('button', { name: 'Left', exact: true }))), 1200);
      const script = await recording(page, 'blockfall');
      assert.equal((script.match(/^key Right$/gm) || []).length, 1, script);
      // 660 ms to the first repeat, then one every 40 ms: about 14 in 1.2 s.
      const lefts = (script.match(/^key Left$/gm) || []).length;
      assert.ok(lefts >= 8 && lefts <= 20, `${lefts} presses of Left:\n${script}`);
    });
  });

  test('on tilepair a tap is a left click and a long press a right click', async () => {
    await playing(PHONE_SIDEWAYS, 'program=tilepair&record=1', async (page, context) => {
      await waitForFirstFrame(page);
      const box = await page.locator('#canvas').boundingBox();
      const at = (x, y) => [box.x + (x + 0.5) * box.width / 640, box.y + (y + 0.5) * box.height / 480];
      await touch(context, page, ...at(100, 100), 80);
      await page.waitForTimeout(300);
      await touch(context, page, ...at(300, 200), 900);
      await page.waitForTimeout(300);
      const script = await recording(page, 'tilepair');
      const buttons = script.split('\n').filter((line) => /^(down|up) /.test(line));
      assert.deepEqual(buttons, ['down left', 'up left', 'down right', 'up right'], script);
      assert.match(script, /^mouse 100 100$/m);
      assert.match(script, /^mouse 300 200$/m);
    });
  });
});

// What of the page a phone's user must see or reach: the bar's buttons, the
// program's screen (or the terminal's text) and the keys on the screen, each
// with its box, and the player's scroll room.
function phoneParts() {
  const boxOf = (element) => {
    const box = element.getBoundingClientRect();
    return { left: box.left, right: box.right, top: box.top, bottom: box.bottom };
  };
  const shown = (element) => element.getClientRects().length > 0 && getComputedStyle(element).visibility === 'visible';
  const parts = [...document.querySelectorAll('#bar button, #bar a, .keys .key')].filter(shown)
    .map((element) => ({ name: element.id || element.textContent, ...boxOf(element) }));
  const canvas = document.getElementById('canvas');
  const text = document.querySelector('#terminal:not([hidden]) .xterm-screen');
  if (shown(canvas)) parts.push({ name: 'the screen', ...boxOf(canvas) });
  if (text) parts.push({ name: 'the terminal', ...boxOf(text) });
  const player = document.getElementById('player').getBoundingClientRect();
  return { parts, reach: Math.max(innerHeight, player.top + document.getElementById('player').scrollHeight) };
}

describe('nothing of the page is cut off or covered on a phone', () => {
  const SIZES = [[320, 568], [360, 740], [390, 844], [430, 932], [568, 320], [844, 390]];
  for (const [width, height] of SIZES) {
    for (const help of ['shut', 'open']) {
      for (const program of ['serpent', 'reverse4']) {
        test(`${program} at ${width}x${height}, its help ${help}`, async () => {
          const phone = { viewport: { width, height }, deviceScaleFactor: 2, hasTouch: true, isMobile: true };
          await playing(phone, 'program=' + program, async (page) => {
            if (program === 'serpent') await waitForFirstFrame(page);
            else await waitForOutput(page, '2178');
            if (help === 'open') await page.click('#now-playing');
            // The screen is fitted again by the frame after the bar grew.
            await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
            const { parts, reach } = await page.evaluate(phoneParts);
            assert.ok(parts.some((part) => part.name === (program === 'serpent' ? 'the screen' : 'the terminal')));
            for (const part of parts) {
              assert.ok(part.left >= 0 && part.right <= width, `${part.name} is cut off at the side: ${JSON.stringify(part)}`);
              assert.ok(part.top >= 0 && part.bottom <= reach, `${part.name} is out of reach: ${JSON.stringify(part)}`);
            }
            for (const [i, one] of parts.entries()) {
              for (const other of parts.slice(i + 1)) {
                const overlap = one.left < other.right - 0.5 && other.left < one.right - 0.5
                  && one.top < other.bottom - 0.5 && other.top < one.bottom - 0.5;
                assert.ok(!overlap, `${one.name} and ${other.name} overlap: ${JSON.stringify([one, other])}`);
              }
            }
          });
        });
      }
    }
  }
});

// Adds up the layout shifts of the page from its start; run before the
// page's own code. All of them: the test gives no input before it reads
// them, while the browser under automation marks shifts as come after input.
function countLayoutShifts() {
  window.layoutShifts = 0;
  window.layoutShiftsOf = [];
  const add = (entries) => {
    for (const entry of entries) {
      window.layoutShifts += entry.value;
      window.layoutShiftsOf.push(...entry.sources.map((source) => source.node?.id || source.node?.nodeName));
    }
  };
  const observer = new PerformanceObserver((list) => add(list.getEntries()));
  observer.observe({ type: 'layout-shift', buffered: true });
  // The shifts of the frames drawn so far, those not yet handed to the observer too.
  window.layoutShiftSoFar = () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => {
    add(observer.takeRecords());
    resolve(window.layoutShifts);
  })));
}

// A watched session has the tape's buttons for playing it in the bar.
const shared = fs.readFileSync(path.join(corpus, 'blockfall', 'drops_to_the_top.txt'), 'utf8');
const SHARED = 'program=blockfall' + await linkFragment(thinChecks(readTape(shared, 'blockfall')));

describe('nothing moves once it is shown', () => {
  const MOBILE = { viewport: { width: 412, height: 823 }, deviceScaleFactor: 2.625, hasTouch: true, isMobile: true };
  const pages = [['the index', ''], ['an unknown program', 'program=nosuch'],
    ...PROGRAMS.map((program) => [program.name, 'program=' + program.name]), ['a shared session', SHARED]];
  for (const [device, options] of [['a phone', MOBILE], ['a desktop', LAYOUTS[0][1]]]) {
    for (const [what, query] of pages) {
      test(`${what} on ${device}: layout shift at most 0.05`, async () => {
        const context = await site.newContext(options);
        try {
          await context.addInitScript(countLayoutShifts);
          const page = await context.newPage();
          await page.goto(`${site.origin}/index.html?${query}`);
          await page.waitForLoadState('load');
          // Started: its first frame drawn, or its terminal shown.
          if (query && query !== 'program=nosuch') {
            await page.waitForFunction(() => window.dosdeckPage
              && (window.dosdeckFirstFrameMs !== undefined || document.querySelector('#terminal:not([hidden]) .xterm-screen')));
          }
          const shift = await page.evaluate(() => window.layoutShiftSoFar());
          assert.ok(shift <= 0.05, `shifted by ${shift.toFixed(3)}: ${await page.evaluate(() => window.layoutShiftsOf.join(' '))}`);
        } finally {
          await context.close();
        }
      });
    }
  }
});
