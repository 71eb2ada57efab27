// The main thread's busy time in headless Chromium while a program has
// nothing to do, in milliseconds a second (CDP's TaskDuration), median of
// ROUNDS runs of SECONDS each, a fresh page a run: games paused or waiting
// for their first key, a console program waiting for a line, an empty page,
// and games at work for comparison. SITE, web/site unless given, is the
// folder of a built site: another build's copy measures it side by side.
//
//   node web/tools/measure_idle.mjs [SECONDS] [ROUNDS] [SITE]     (after web/build)
import path from 'node:path';

import { serveSite } from '../serve.mjs';
import { launchOptions, site, waitForFirstFrame, waitForOutput } from '../tests/harness.mjs';
import { commandLine, isCount, isSeconds } from './command_line.mjs';

commandLine('usage: node web/tools/measure_idle.mjs [SECONDS] [ROUNDS] [SITE]',
  'The page\'s main-thread time while a program has nothing to do, in headless Chromium,\n' +
  'median of ROUNDS (default 3) runs of SECONDS (default 10) each, after web/build; SITE\n' +
  'is another build\'s copy of web/site, to measure it side by side.', process.argv.slice(2), (words) => {
    if (words.length > 3) return 'measure_idle.mjs: at most SECONDS, ROUNDS and SITE';
    if (words[0] !== undefined && !isSeconds(words[0])) return `measure_idle.mjs: SECONDS is a number above 0, not '${words[0]}'`;
    if (words[1] !== undefined && !isCount(words[1])) return `measure_idle.mjs: ROUNDS is a whole number from 1, not '${words[1]}'`;
    return null;
  });
const { chromium } = await import('playwright-core');
const seconds = Number(process.argv[2] || 10);
const rounds = Number(process.argv[3] || 3);
const server = await serveSite(process.argv[4] ? path.resolve(process.argv[4]) : site);
const origin = `http://127.0.0.1:${server.address().port}`;
const browser = await chromium.launch(launchOptions());

const firstPrompt = (page) => waitForOutput(page, '?');
const nothing = async () => {};

const cases = [
  ['an empty page', 'about:blank', nothing, []],
  ['serpent paused', 'program=serpent', waitForFirstFrame, ['p']],
  ['blockfall before p', 'program=blockfall', waitForFirstFrame, []],
  ['blockfall paused', 'program=blockfall', waitForFirstFrame, ['p', 'p']],
  ['spiralfill waiting for a line', 'program=spiralfill', firstPrompt, []],
  ['blockfall in play', 'program=blockfall', waitForFirstFrame, ['p']],
  ['picdial running', 'program=picdial', waitForFirstFrame, []],
];

async function busyMsPerSecond(query, ready, keys) {
  const context = await browser.newContext();
  const page = await context.newPage();
  try {
    await page.goto(query.startsWith('about:') ? query : `${origin}/index.html?${query}`);
    await ready(page);
    for (const key of keys) {
      await page.waitForTimeout(700);
      await page.keyboard.press(key);
    }
    await page.waitForTimeout(1500);
    const cdp = await context.newCDPSession(page);
    await cdp.send('Performance.enable');
    const sample = async () => Object.fromEntries((await cdp.send('Performance.getMetrics')).metrics
      .map((m) => [m.name, m.value]));
    const before = await sample();
    await page.waitForTimeout(seconds * 1000);
    const after = await sample();
    return 1000 * (after.TaskDuration - before.TaskDuration) / (after.Timestamp - before.Timestamp);
  } finally {
    await context.close();
  }
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

for (const [what, query, ready, keys] of cases) {
  const runs = [];
  for (let i = 0; i < rounds; i++) runs.push(await busyMsPerSecond(query, ready, keys));
  console.log(`${what}: main thread ${median(runs).toFixed(2)} ms/s busy (median of ${rounds}, ${seconds} s each; `
    + `${runs.map((r) => r.toFixed(2)).join(', ')})`);
}

await browser.close();
server.close();
