// The site in headless Chromium: every program plays its scripted session
// to the same end as the native build run headless (the same screen hash;
// for the console programs the same text), and the page itself works: the
// index, keys typed into the page, the canvas's whole-factor scale, faults.
//
//   node --test web/tests/     after web/build, with the native programs in
//                              build/bin (or $DOSDECK_BIN_DIR)
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { chromium } from 'playwright-core';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '..', '..');
const site = path.join(root, 'web', 'site');
const sessions = path.join(here, 'sessions');
const binDir = process.env.DOSDECK_BIN_DIR || path.join(root, 'build', 'bin');
const pictures = path.join(root, 'pictures');

const GRAPHICAL = ['serpent', 'blockfall', 'tilepair', 'picdial', 'tromino', 'bmpview'];
const CONSOLE = ['blurkern', 'segtime', 'spiralfill', 'sinroot', 'starpat', 'rhombus', 'primesplit', 'perfnum', 'reverse4'];
const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm',
  '.bmp': 'image/bmp', '.txt': 'text/plain' };
const DONE = /^done [0-9a-f]{64}$/;

let server;
let origin;
let context;
let profile;

function serveSite() {
  return new Promise((resolve) => {
    server = http.createServer((request, response) => {
      const name = decodeURIComponent(new URL(request.url, 'http://x').pathname);
      const file = path.join(site, name === '/' ? 'index.html' : name);
      if (!file.startsWith(site) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
        response.writeHead(404).end('not found');
        return;
      }
      response.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream' });
      fs.createReadStream(file).pipe(response);
    });
    server.listen(0, '127.0.0.1', () => resolve(`http://127.0.0.1:${server.address().port}`));
  });
}

function chromiumOnPath() {
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const candidate = path.join(dir, name);
      if (fs.existsSync(candidate)) return candidate;
    }
  }
  throw new Error('no chromium on PATH');
}

before(async () => {
  assert.ok(fs.existsSync(path.join(site, 'index.html')), 'web/build has not built the site');
  origin = await serveSite();
  profile = fs.mkdtempSync(path.join(os.tmpdir(), 'dosdeck-chromium-'));
  const asRoot = process.getuid && process.getuid() === 0;
  context = await chromium.launchPersistentContext(profile, {
    executablePath: chromiumOnPath(),
    headless: true,
    chromiumSandbox: !asRoot,
    args: ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', ...(asRoot ? ['--no-sandbox'] : [])],
    viewport: { width: 1400, height: 1100 },
  });
});

after(async () => {
  await context?.close();
  server?.close();
  if (profile) fs.rmSync(profile, { recursive: true, force: true });
});

function session(program) {
  const script = path.join(sessions, program + '.txt');
  const stdin = path.join(sessions, program + '.stdin');
  return { script, stdin: fs.existsSync(stdin) ? stdin : null };
}

// The program run natively headless on the same session.
function runNative(program, { script, stdin }, input) {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'dosdeck-native-'));
  for (const picture of ['CELLS12.bmp', 'number.bmp']) fs.copyFileSync(path.join(pictures, picture), path.join(work, picture));
  const result = spawnSync(path.join(binDir, program), [], {
    cwd: work,
    input: input ?? (stdin ? fs.readFileSync(stdin) : ''),
    env: { ...process.env, DOSDECK_VIDEO: 'headless', DOSDECK_INPUT: script, DOSDECK_SNAPSHOT_HASH: '1',
      DOSDECK_DRIVE_C: path.join(work, 'c') },
    timeout: 30000,
  });
  fs.rmSync(work, { recursive: true, force: true });
  assert.equal(result.status, 0, `native ${program}: ${result.stderr}`);
  const hash = /screen sha256 ([0-9a-f]{64})/.exec(result.stderr.toString());
  assert.ok(hash, `native ${program} printed no screen hash: ${result.stderr}`);
  return { hash: hash[1], out: result.stdout.toString() };
}

function dataUrl(file) {
  return 'data:text/plain,' + encodeURIComponent(fs.readFileSync(file, 'utf8'));
}

function pageUrl(program, { script, stdin }) {
  let url = `${origin}/index.html?program=${program}&input=${encodeURIComponent(dataUrl(script))}`;
  if (stdin) url += `&stdin=${encodeURIComponent(dataUrl(stdin))}`;
  return url;
}

async function waitForEnd(page) {
  await page.waitForFunction(() => document.title.startsWith('done') || document.title === 'failed', null,
    { timeout: 30000 });
  return page.title();
}

// Control sequences are the terminal's business; the text is what counts.
function withoutControlSequences(text) {
  return text.replace(/\x1b\[[0-9;?]*[A-Za-z]/g, '');
}

describe('a scripted session ends on the same screen as natively headless', () => {
  for (const program of GRAPHICAL) {
    test(program, async () => {
      const given = session(program);
      const native = runNative(program, given, program === 'bmpview' ? 'CELLS12.bmp\n' : undefined);
      const page = await context.newPage();
      try {
        await page.goto(pageUrl(program, given));
        if (program === 'bmpview') {
          // The user's file, picked on the page, with its name typed for them.
          await page.setInputFiles('#file-pick', path.join(pictures, 'CELLS12.bmp'));
        }
        assert.equal(await waitForEnd(page), 'done ' + native.hash);
        if (program === 'bmpview') assert.equal(await page.locator('a[download="SCREEN.BMP"]').count(), 1);
      } finally {
        await page.close();
      }
    });
  }
});

describe('a console program writes the same text as natively', () => {
  for (const program of CONSOLE) {
    test(program, async () => {
      const given = session(program);
      const native = runNative(program, given);
      const page = await context.newPage();
      try {
        await page.goto(pageUrl(program, given));
        assert.match(await waitForEnd(page), DONE);
        const written = await page.textContent('#stdout');
        assert.equal(withoutControlSequences(written), native.out);
        if (program === 'segtime') assert.ok(written.includes('\x1b[2J'), 'segtime clears the terminal');
        if (program === 'blurkern') assert.equal(await page.locator('a[download="gauss.txt"]').count(), 1);
      } finally {
        await page.close();
      }
    });
  }
});

describe('the page', () => {
  test('lists the fifteen programs, each with a line and its keys', async () => {
    const page = await context.newPage();
    await page.goto(origin + '/index.html');
    const rows = page.locator('#programs tbody tr');
    assert.equal(await rows.count(), 15);
    const names = await rows.locator('td:first-child').allTextContents();
    assert.deepEqual([...names].sort(), [...GRAPHICAL, ...CONSOLE].sort());
    for (const row of await rows.all()) {
      const cells = await row.locator('td').allTextContents();
      assert.ok(cells[1].length > 5 && cells[2].length > 0, cells.join(' | '));
    }
    await page.close();
  });

  test('gives the keys typed on the canvas to the program', async () => {
    const page = await context.newPage();
    await page.goto(origin + '/index.html?program=serpent');
    await page.waitForFunction(() => window.dosdeckFirstFrameMs !== undefined);
    await page.keyboard.press('Escape');  // ends the game: GAME OVER!
    await page.waitForTimeout(300);
    assert.equal(await page.title(), 'dosdeck: serpent');
    await page.keyboard.press('Space');  // any key closes
    assert.match(await waitForEnd(page), DONE);
    await page.close();
  });

  test('gives a line typed into the terminal to the program', async () => {
    const page = await context.newPage();
    await page.goto(origin + '/index.html?program=spiralfill');
    await page.waitForFunction(() => document.getElementById('stdout').textContent.includes('n=?'));
    await page.keyboard.type('3');
    await page.keyboard.press('Backspace');
    await page.keyboard.type('2');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.getElementById('stdout').textContent.includes('3'));
    await page.keyboard.press('x');
    assert.match(await waitForEnd(page), DONE);
    const text = await page.textContent('#stdout');
    assert.match(text, /1\s+2\s*\n\s*4\s+3/);
    await page.close();
  });

  test('records a session that replays natively to the same screen', async () => {
    const page = await context.newPage();
    await page.goto(origin + '/index.html?program=tilepair&record=1');
    await page.waitForFunction(() => window.dosdeckFirstFrameMs !== undefined);
    const box = await page.locator('#canvas').boundingBox();
    for (const [x, y] of [[100, 100], [200, 150], [300, 200]]) {
      await page.mouse.move(box.x + (x + 0.5) * box.width / 640, box.y + (y + 0.5) * box.height / 480);
      await page.mouse.down();
      await page.mouse.up();
      await page.waitForTimeout(150);
    }
    await page.keyboard.press('ArrowRight');
    await page.keyboard.press('Enter');
    await page.waitForTimeout(200);
    await page.click('#record');  // stop and keep the recording
    const title = await waitForEnd(page);
    assert.match(title, DONE);
    const recording = await page.evaluate(async () => {
      const link = document.querySelector('a[download="tilepair-session.txt"]');
      return (await fetch(link.href)).text();
    });
    assert.match(recording, /^# program: tilepair$/m);
    assert.match(recording, /^down left$/m);
    const file = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'dosdeck-recording-')), 'session.txt');
    fs.writeFileSync(file, recording);
    assert.equal('done ' + runNative('tilepair', { script: file, stdin: null }).hash, title, recording);
    fs.rmSync(path.dirname(file), { recursive: true, force: true });
    await page.close();
  });

  for (const [width, height, factor] of [[1400, 1100, 2], [1000, 700, 1], [2000, 1600, 3]]) {
    test(`scales the canvas by a whole factor (${width}x${height}: ${factor})`, async () => {
      const page = await context.newPage();
      await page.setViewportSize({ width, height });
      await page.goto(origin + '/index.html?program=serpent');
      await page.waitForFunction(() => window.dosdeckFirstFrameMs !== undefined);
      const box = await page.locator('#canvas').boundingBox();
      const ratio = await page.evaluate(() => window.devicePixelRatio);
      assert.equal(box.width * ratio, 640 * factor);
      assert.equal(box.height * ratio, 480 * factor);
      await page.close();
    });
  }

  test('says so when the script cannot be fetched', async () => {
    const page = await context.newPage();
    await page.goto(origin + '/index.html?program=serpent&input=' + encodeURIComponent(origin + '/no-such-script.txt'));
    assert.equal(await waitForEnd(page), 'failed');
    assert.match(await page.textContent('#message'), /Could not fetch the input script .*404/);
    await page.close();
  });

  test('says what is wrong with a malformed script', async () => {
    const page = await context.newPage();
    await page.goto(origin + '/index.html?program=serpent&input=' + encodeURIComponent('data:,wait 10%0Ajump 3'));
    await page.waitForFunction(() => !document.getElementById('message').hidden);
    assert.match(await page.textContent('#message'), /status 2[\s\S]*input\.txt:2: unknown command 'jump'/);
    await page.close();
  });
});
