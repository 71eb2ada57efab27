// Figures of the built site in headless Chromium: the first frame on a cold
// and a warm load, the bytes a game page and a console page bring over the
// network, the main thread's idle cost for a paused game and a console
// program waiting for a line, the screen's size on three displays, and what
// a first visit fetches to keep the site for use offline.
//
//   node web/tools/measure.mjs [SECONDS_OF_IDLE]     (after web/build)
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { serveSite } from '../serve.mjs';
import { launchOptions, site } from '../tests/harness.mjs';
import { commandLine, isSeconds } from './command_line.mjs';

commandLine('usage: node web/tools/measure.mjs [SECONDS_OF_IDLE]',
  'Figures of the built site in headless Chromium (first frames, bytes over the network,\n' +
  'idle cost over SECONDS_OF_IDLE, default 10, screen sizes, the offline fetch), after web/build.',
  process.argv.slice(2), (words) => {
    if (words.length > 1 || (words.length && !isSeconds(words[0])))
      return `measure.mjs: SECONDS_OF_IDLE is one number above 0, not '${words.join(' ')}'`;
    return null;
  });
const { chromium } = await import('playwright-core');
const idleSeconds = Number(process.argv[2] || 10);
const server = await serveSite(site);
const origin = `http://127.0.0.1:${server.address().port}`;

async function withProfile(body, options = {}) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'dosdeck-measure-'));
  const context = await chromium.launchPersistentContext(profile, { ...launchOptions(), ...options });
  try {
    return await body(context);
  } finally {
    await context.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

// Loads the page and gives the bytes that came over the network and when
// the program's first frame (or first output) was there.
async function load(context, query, ready) {
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  await cdp.send('Network.enable');
  let bytes = 0;
  cdp.on('Network.loadingFinished', (event) => {
    bytes += event.encodedDataLength;
  });
  await page.goto(`${origin}/index.html?${query}`);
  const shownMs = await page.evaluate(ready);
  await page.waitForLoadState('load');
  await page.waitForTimeout(300);
  return { page, cdp, bytes, shownMs };
}

const firstFrame = () => new Promise((resolve) => {
  const look = () => (window.dosdeckFirstFrameMs !== undefined ? resolve(window.dosdeckFirstFrameMs) : setTimeout(look, 2));
  look();
});
const firstPrompt = () => new Promise((resolve) => {
  const look = () => (document.getElementById('stdout').textContent.includes('n=?') ? resolve(performance.now()) : setTimeout(look, 2));
  look();
});

async function busyShare(page, cdp, seconds) {
  await cdp.send('Performance.enable');
  const sample = async () => {
    const { metrics } = await cdp.send('Performance.getMetrics');
    return Object.fromEntries(metrics.map((m) => [m.name, m.value]));
  };
  const before = await sample();
  await page.waitForTimeout(seconds * 1000);
  const after = await sample();
  return (after.TaskDuration - before.TaskDuration) / (after.Timestamp - before.Timestamp);
}

const percent = (share) => (share * 100).toFixed(2) + ' %';
const kb = (bytes) => (bytes / 1024).toFixed(0) + ' KB';

for (const [what, query, ready] of [['game (serpent)', 'program=serpent', firstFrame],
  ['console (spiralfill)', 'program=spiralfill', firstPrompt]]) {
  await withProfile(async (context) => {
    const cold = await load(context, query, ready);
    await cold.page.close();
    const warm = await load(context, query, ready);
    console.log(`${what}: first ${ready === firstFrame ? 'frame' : 'prompt'} ${cold.shownMs.toFixed(0)} ms cold, `
      + `${warm.shownMs.toFixed(0)} ms warm; ${kb(cold.bytes)} over the network cold, ${kb(warm.bytes)} warm`);
  });
}

await withProfile(async (context) => {
  const index = await load(context, '', () => performance.now());
  console.log(`the index: ${kb(index.bytes)} over the network cold`);
});

await withProfile(async (context) => {
  const game = await load(context, 'program=serpent', firstFrame);
  await game.page.keyboard.press('p');
  await game.page.waitForTimeout(500);
  console.log(`a paused game (serpent): main thread ${percent(await busyShare(game.page, game.cdp, idleSeconds))} busy`);
  const blocks = await load(context, 'program=blockfall', firstFrame);
  await blocks.page.keyboard.press('p');
  await blocks.page.waitForTimeout(700);
  await blocks.page.keyboard.press('p');
  await blocks.page.waitForTimeout(500);
  console.log(`a paused game (blockfall): main thread ${percent(await busyShare(blocks.page, blocks.cdp, idleSeconds))} busy`);
  const text = await load(context, 'program=spiralfill', firstPrompt);
  console.log(`a console program waiting for a line (spiralfill): main thread ${percent(await busyShare(text.page, text.cdp, idleSeconds))} busy`);
});

for (const [what, options] of [
  ['1920x955', { viewport: { width: 1920, height: 955 }, deviceScaleFactor: 1 }],
  ['1536x730 at 125 %', { viewport: { width: 1536, height: 730 }, deviceScaleFactor: 1.25 }],
  ['844x390 at 3x with touch', { viewport: { width: 844, height: 390 }, deviceScaleFactor: 3, hasTouch: true, isMobile: true }],
]) {
  await withProfile(async (context) => {
    const { page } = await load(context, 'program=serpent', firstFrame);
    const size = await page.evaluate(() => {
      const canvas = document.getElementById('canvas');
      const box = canvas.getBoundingClientRect();
      return { width: box.width, height: box.height, factor: canvas.dataset.factor, ratio: devicePixelRatio };
    });
    const share = size.height / options.viewport.height;
    console.log(`${what}: screen ${size.width.toFixed(1)}x${size.height.toFixed(1)} CSS px `
      + `(${Math.round(size.width * size.ratio)}x${Math.round(size.height * size.ratio)} device px, factor ${size.factor}), `
      + `${percent(share)} of the page's height`);
  }, options);
}

// What the service worker fetches after a first visit to keep the site for
// use offline, as the server sends it: the compressed copy where there is one.
{
  const worker = fs.readFileSync(path.join(site, 'sw.js'), 'utf8');
  const kept = JSON.parse(/const FILES = (\[.*?\]);/s.exec(worker)[1]);
  const size = (file) => fs.statSync(path.join(site, file)).size;
  const sent = kept.reduce((sum, file) => sum + (fs.existsSync(path.join(site, file + '.br')) ? size(file + '.br') : size(file)), 0);
  const cached = kept.reduce((sum, file) => sum + size(file), 0);
  console.log(`kept for offline use: ${kept.length} files, ${kb(sent)} over the network, ${kb(cached)} in the cache`);
}

server.close();
