// How long the page's F9 takes to bring a long session back, in headless
// Chromium. Each session is a script of serpent in play (the snake going
// round a square for good) or tilepair with the mouse moving every 16 ms,
// kept as the session Resume plays; the page plays it at full speed, goes
// live, plays on live for a few seconds, and then gets F9.
//
// The figure is from the F9 key to the rewound screen: in place, where the
// page has woken a copy of the program; on a site that loads itself again
// to rewind, where the loaded page's program first waits in real time,
// live again. The time the resumed session took to replay is given too:
// what a rewind that replays the whole session costs.
//
//   node web/tools/bench_rewind.mjs [--site DIR] [--rounds N] PROGRAM:MINUTES...
//   e.g. node web/tools/bench_rewind.mjs serpent:1 serpent:10 tilepair:1 tilepair:10 tilepair:60
// --site plays another build of the site (one from before, to compare);
// BENCH_DETAIL=1 prints each round's parts as well.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { serveSite } from '../serve.mjs';
import { keepSession, launchOptions, site as builtSite } from '../tests/harness.mjs';
import { commandLine, isCount } from './command_line.mjs';

const STEP_MS = 150;  // serpent's snake moves a cell this often
const LIVE_BEFORE_F9_MS = 7000;

// Round the square from (2,2) to (17,17): fifteen cells a side, a turn
// half-way between two steps.
function serpentSession(minutes) {
  const lines = ['time 12:00:00'];
  const turns = ['Down', 'Left', 'Up', 'Right'];
  let at = 0;
  for (let step = 15, i = 0; step * STEP_MS < minutes * 60000; step += 15, i++) {
    const when = step * STEP_MS + STEP_MS / 2;
    lines.push(`wait ${when - at}`, `key ${turns[i % 4]}`);
    at = when;
  }
  lines.push(`wait ${minutes * 60000 - at}`, 'live');
  return lines.join('\n') + '\n';
}

function tilepairSession(minutes) {
  const lines = ['time 12:00:00'];
  for (let i = 0; i < minutes * 60000 / 16; i++) lines.push(`mouse ${100 + i * 7 % 400} ${100 + i * 3 % 300}`, 'wait 16');
  lines.push('live');
  return lines.join('\n') + '\n';
}

const SESSIONS = { serpent: serpentSession, tilepair: tilepairSession };

// Live, the mouse goes on moving over tilepair's board every 16 ms.
function moveLive(forMs) {
  const canvas = document.getElementById('canvas');
  const box = canvas.getBoundingClientRect();
  let i = 0;
  const mover = setInterval(() => {
    i++;
    canvas.dispatchEvent(new MouseEvent('mousemove', {
      clientX: box.left + box.width * (100 + i * 7 % 400) / 640, clientY: box.top + box.height * (100 + i * 3 % 300) / 480,
    }));
  }, 16);
  setTimeout(() => clearInterval(mover), forMs);
}

// Live, the snake goes on round the square: each turn is pressed at the
// program time the script would give it, program time following real time.
function steerLive(stepMs) {
  const page = window.dosdeckPage;
  if (!page.module.dosdeckMachine) return;  // a site that cannot tell program time
  const now = page.module.dosdeckMachine.programMs();
  const offset = now - performance.now();
  const turns = ['Down', 'Left', 'Up', 'Right'];
  for (let k = 1; 15 * k * stepMs < now + 60000; k++) {
    const when = 15 * k * stepMs + stepMs / 2;
    if (when > now) setTimeout(() => page.pressKey(turns[(k - 1) % 4]), when - offset - performance.now());
  }
}

// In the page from its start: when F9 was pressed, and when the program
// first waited in real time after the page loaded (live again).
function probe() {
  window.addEventListener('keydown', (event) => {
    if (event.code !== 'F9') return;
    window.benchF9 = performance.now();
    sessionStorage.setItem('bench-f9', String(Date.now()));
  }, true);
  const watch = setInterval(() => {
    const page = window.dosdeckPage;
    if (!page) return;
    clearInterval(watch);
    const sleep = page.sleep.bind(page);
    page.sleep = (milliseconds, wakeUp) => {
      if (milliseconds > 0 && window.benchLive === undefined) window.benchLive = Date.now();
      return sleep(milliseconds, wakeUp);
    };
  }, 1);
}

async function keep(page, program, script) {
  await keepSession(page, program, script);
  await page.evaluate((name) => sessionStorage.setItem('dosdeck-continue-' + name, '1'), program);
}

async function oneRewind(context, origin, program, minutes) {
  const page = await context.newPage();
  try {
    await page.goto(origin + '/index.html');
    await keep(page, program, SESSIONS[program](minutes));
    const loaded = Date.now();
    await page.goto(origin + '/index.html?program=' + program);
    await page.waitForFunction(() => window.benchLive !== undefined, null, { timeout: 3600000, polling: 200 });
    const replayMs = (await page.evaluate(() => window.benchLive)) - loaded;
    if (process.env.BENCH_DETAIL) console.log(`${program}, ${minutes} min: live again after ${replayMs} ms`);
    if (program === 'serpent') await page.evaluate(steerLive, STEP_MS);
    else await page.evaluate(moveLive, LIVE_BEFORE_F9_MS + 1000);
    await page.waitForTimeout(LIVE_BEFORE_F9_MS);
    const before = await page.evaluate(() => {
      window.benchMarker = true;  // gone if the page loads again
      return window.dosdeckRewound || 0;
    });
    await page.keyboard.press('F9');
    // Polled, over the page's load when it loads itself again.
    let result = null;
    while (!result) {
      await page.waitForTimeout(20);
      result = await page.evaluate((count) => {
        if ((window.dosdeckRewound || 0) > count) {
          const timing = window.dosdeckPage.copies.timings.at(-1);
          return { ms: timing.startedMs + timing.ms - window.benchF9, restoredMs: timing.restoredMs, replayedMs: timing.ms - timing.restoredMs, leftMs: timing.startedMs - window.benchF9 };
        }
        if (window.benchLive !== undefined && sessionStorage.getItem('bench-f9') && !window.benchMarker)
          return { ms: window.benchLive - Number(sessionStorage.getItem('bench-f9')), reloaded: true };
        return null;
      }, before).catch(() => null);
    }
    const { memory, checkpoints, copies, kept } = await page.evaluate(() => {
      const { module, copiesKept } = window.dosdeckPage;
      if (!copiesKept) return { memory: module.HEAPU8.length };
      const costs = copiesKept.keepMs.slice(-10);
      return { memory: module.HEAPU8.length, checkpoints: costs.reduce((a, b) => a + b, 0) / costs.length,
        copies: copiesKept.kept.size, kept: copiesKept.bytesKept };
    });
    return { replayMs, memory, checkpoints, copies, kept, ...result };
  } finally {
    await page.close();
  }
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

const args = process.argv.slice(2);
let siteDir = builtSite;
let rounds = 3;
const cases = [];
commandLine('usage: node web/tools/bench_rewind.mjs [--site DIR] [--rounds N] PROGRAM:MINUTES...',
  'Times F9 in the page, in headless Chromium, for sessions of serpent or tilepair of\n' +
  'so many minutes (e.g. serpent:10 tilepair:60), after web/build. --site plays another\n' +
  'build of the site; --rounds, how many times each (default 3).', args, (words) => {
    for (let i = 0; i < words.length; i++) {
      if (words[i] === '--site' && i + 1 < words.length) siteDir = path.resolve(words[++i]);
      else if (words[i] === '--rounds' && isCount(words[i + 1] || '')) rounds = Number(words[++i]);
      else if (/^(serpent|tilepair):[1-9][0-9]*$/.test(words[i])) cases.push(words[i]);
      else return `bench_rewind.mjs: not an option or PROGRAM:MINUTES: '${words[i]}'`;
    }
    return cases.length ? null : 'bench_rewind.mjs: name a session, e.g. serpent:10';
  });
const { chromium } = await import('playwright-core');
const server = await serveSite(siteDir);
const origin = `http://127.0.0.1:${server.address().port}`;
for (const name of cases) {
  const [program, minutes] = name.split(':');
  const runs = [];
  for (let round = 0; round < rounds; round++) {
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'dosdeck-bench-rewind-'));
    const context = await chromium.launchPersistentContext(profile, launchOptions());
    await context.addInitScript(probe);
    try {
      runs.push(await oneRewind(context, origin, program, Number(minutes)));
    } finally {
      await context.close();
      fs.rmSync(profile, { recursive: true, force: true });
    }
  }
  const ms = runs.map((r) => r.ms);
  if (process.env.BENCH_DETAIL) console.log(JSON.stringify(runs));
  console.log(`${program}, ${minutes} min: F9 to the rewound screen median ${median(ms).toFixed(0)} ms, worst `
    + `${Math.max(...ms).toFixed(0)} ms of ${rounds}${runs[0].reloaded ? ' (the page loaded again)' : ''}; `
    + `resumed replay ${(median(runs.map((r) => r.replayMs)) / 1000).toFixed(1)} s; `
    + `program memory ${(runs[0].memory / 1048576).toFixed(0)} MiB`
    + (runs[0].checkpoints === undefined ? '' : `; a copy ${median(runs.map((r) => r.checkpoints)).toFixed(1)} ms, `
      + `${runs[0].copies} copies kept, at most ${(Math.max(...runs.map((r) => r.kept)) / 1048576).toFixed(0)} MiB`));
}
server.close();
