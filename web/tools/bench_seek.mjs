// How long the page's timeline takes to go to a moment of a watched
// session, in headless Chromium: from the slider let go to the program at
// that moment with its screen drawn. Ahead, the page plays there in place;
// behind, it loads itself again and plays from the start: to the start, 10 s
// on from there, to the end, and 10 s back from the end. Each session is
// serpent going round a square (web/tools/long_session.mjs), with a check
// every second as a recording has.
//
//   node web/tools/bench_seek.mjs [--rounds N] MINUTES...   (after web/build and ./run-tests)
//   e.g. node web/tools/bench_seek.mjs 10 120
import { serveSite } from '../serve.mjs';
import { binDir, launchOptions, site } from '../tests/harness.mjs';
import { commandLine, isCount } from './command_line.mjs';
import { longSession } from './long_session.mjs';

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

async function seek(page, ms) {
  const started = await page.evaluate((to) => {
    window.dosdeckArrivedAt = undefined;
    const slider = document.getElementById('timeline');
    slider.value = String(to);
    const when = performance.timeOrigin + performance.now();
    slider.dispatchEvent(new Event('change'));
    return when;
  }, ms);
  await page.waitForFunction(() => window.dosdeckArrivedAt !== undefined, null, { timeout: 600000, polling: 5 });
  return (await page.evaluate(() => window.dosdeckArrivedWhen)) - started;
}

async function benchmark(browser, origin, minutes, rounds) {
  const text = longSession('serpent', minutes, binDir);
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.goto(`${origin}/index.html`);
  await page.evaluate((session) => sessionStorage.setItem('dosdeck-watch-serpent', session), text);
  await page.goto(`${origin}/index.html?program=serpent&watch=1`);
  await page.waitForSelector('#tape-play:not([hidden])');
  await page.click('#tape-play');
  const lengthMs = minutes * 60000;
  const times = { 'to the start': [], 'to the end': [], '10 s back from the end': [], '10 s on': [] };
  for (let round = 0; round < rounds; round++) {
    times['to the start'].push(await seek(page, 1000 + round));
    times['10 s on'].push(await seek(page, 11000 + round));
    times['to the end'].push(await seek(page, lengthMs - 2000 - round));
    times['10 s back from the end'].push(await seek(page, lengthMs - 12000 - round));
  }
  await context.close();
  return times;
}

async function main() {
  let rounds = 5;
  const minutesOf = [];
  commandLine('usage: node web/tools/bench_seek.mjs [--rounds N] MINUTES...',
    'Times the timeline\'s seek in a watched session of serpent of so many minutes (e.g. 10 120),\n'
    + 'in headless Chromium, after web/build and ./run-tests; --rounds, how many times each (default 5).',
    process.argv.slice(2), (words) => {
      for (let i = 0; i < words.length; i++) {
        if (words[i] === '--rounds' && isCount(words[i + 1] || '')) rounds = Number(words[++i]);
        else if (isCount(words[i])) minutesOf.push(Number(words[i]));
        else return `bench_seek.mjs: not an option or a number of minutes: '${words[i]}'`;
      }
      return minutesOf.length ? null : 'bench_seek.mjs: name a length in minutes, e.g. 10';
    });
  const { chromium } = await import('playwright-core');
  const server = await serveSite(site);
  const origin = `http://127.0.0.1:${server.address().port}`;
  const browser = await chromium.launch(launchOptions());
  try {
    for (const minutes of minutesOf) {
      const times = await benchmark(browser, origin, minutes, rounds);
      const parts = Object.entries(times).map(([what, values]) => `${what} ${median(values).toFixed(0)} ms `
        + `(${values.map((v) => v.toFixed(0)).join(' ')})`);
      console.log(`serpent ${minutes} min, medians of ${rounds}: ${parts.join('; ')}`);
    }
  } finally {
    await browser.close();
    server.close();
  }
}

main();
