// A page whose program has nothing to do does nothing itself: a paused game
// sleeps through its long idle waits with no work of the page's between
// them, and still takes a key at once; a console program waiting for a line
// has its page drawn no more.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { openSite, waitForFirstFrame, waitForOutput } from './harness.mjs';

let site;

before(async () => {
  site = await openSite();
});

after(async () => {
  await site?.close();
});

// The page's drawing (its pre-paint steps) on the main thread while the
// body runs, from the browser's own trace.
async function drawingsDuring(page, body) {
  const cdp = await page.context().newCDPSession(page);
  const events = [];
  cdp.on('Tracing.dataCollected', (data) => events.push(...data.value));
  const complete = new Promise((resolve) => cdp.once('Tracing.tracingComplete', resolve));
  await cdp.send('Tracing.start', { categories: 'devtools.timeline', transferMode: 'ReportEvents' });
  await body();
  await cdp.send('Tracing.end');
  await complete;
  await cdp.detach();
  const main = new Set(events.filter((e) => e.name === 'thread_name' && e.args.name === 'CrRendererMain')
    .map((e) => `${e.pid}:${e.tid}`));
  return events.filter((e) => e.name === 'PrePaint' && main.has(`${e.pid}:${e.tid}`)).length;
}

// Each wait the program asks the page for, with when it began and ended.
function watchWaits(page) {
  return page.evaluate(() => {
    const player = window.dosdeckPage;
    const sleep = player.sleep.bind(player);
    window.waits = [];
    player.sleep = (milliseconds, wakeUp) => {
      const wait = { milliseconds, began: performance.now(), ended: null };
      window.waits.push(wait);
      sleep(milliseconds, () => {
        wait.ended = performance.now();
        wakeUp();
      });
    };
  });
}

async function pausedSerpent(page) {
  await page.goto(site.origin + '/index.html?program=serpent');
  await waitForFirstFrame(page);
  await page.keyboard.press('ArrowDown');
  await page.waitForTimeout(500);
  await page.keyboard.press('p');
}

describe('A page with nothing to do', () => {
  test('a paused game neither reads its recording nor keeps it again while it records nothing, and has kept the pause',
    async () => {
      await site.withPage(async (page) => {
        await pausedSerpent(page);
        await page.waitForTimeout(2000);
        await page.evaluate(() => {
          const { FS } = window.dosdeckPage.module;
          const readFile = FS.readFile;
          window.recordingReads = 0;
          FS.readFile = (...args) => {
            window.recordingReads++;
            return readFile(...args);
          };
        });
        await page.waitForTimeout(3500);
        assert.equal(await page.evaluate(() => window.recordingReads), 0, 'reads of the unchanged recording');
        const keptText = await page.evaluate(() => window.dosdeckPage.keptText);
        assert.match(keptText ?? '', /^key Down\n(.*\n)*key p\n/m, 'the kept session holds the keys up to the pause');
      });
    });

  test('a key during a paused game\'s long idle wait ends the wait at once', async () => {
    await site.withPage(async (page) => {
      await pausedSerpent(page);
      await watchWaits(page);
      // Before the page's own handler, which wakes the program there and then.
      await page.evaluate(() => window.addEventListener('keydown', () => { window.keyAt = performance.now(); }, true));
      // An idle wait grows with the time the screen has stood still; the key
      // comes well before the end of one.
      await page.waitForFunction(() => {
        const wait = window.waits[window.waits.length - 1];
        return wait && wait.ended === null && wait.milliseconds >= 500
          && performance.now() < wait.began + wait.milliseconds - 300;
      }, null, { timeout: 15000, polling: 10 });
      await page.keyboard.press('p');
      await page.waitForFunction(() => window.keyAt !== undefined
        && window.waits.some((wait) => wait.began <= window.keyAt && wait.ended !== null && wait.ended >= window.keyAt));
      const { wait, keyAt } = await page.evaluate(() => ({
        wait: window.waits.find((w) => w.began <= window.keyAt && w.ended !== null && w.ended >= window.keyAt),
        keyAt: window.keyAt,
      }));
      const due = wait.began + wait.milliseconds;
      assert.ok(due - keyAt > 200, `the key came ${(due - keyAt).toFixed(0)} ms before the wait's end`);
      assert.ok(wait.ended - keyAt < 100, `the wait ended ${(wait.ended - keyAt).toFixed(0)} ms after the key`);
    });
  });

  test('a paused game has its page drawn no more, its timeline included', async () => {
    await site.withPage(async (page) => {
      await pausedSerpent(page);
      await page.waitForTimeout(1000);
      const drawn = await drawingsDuring(page, () => page.waitForTimeout(3000));
      assert.equal(drawn, 0, 'the page was drawn while the game stood paused');
    });
  });

  test('a console program waiting for a line has its page drawn no more', async () => {
    await site.withPage(async (page) => {
      await page.goto(site.origin + '/index.html?program=spiralfill');
      await waitForOutput(page, '?');
      await page.waitForTimeout(1000);
      assert.equal(await page.evaluate(() => document.activeElement.closest('#terminal') !== null), true,
        'the terminal has the focus, to take the line');
      const drawn = await drawingsDuring(page, () => page.waitForTimeout(3000));
      assert.equal(drawn, 0, 'the page was drawn while nothing changed');
    });
  });
});
