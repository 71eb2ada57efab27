// What the site's tests share: the built site served as web/build --serve
// serves it, headless Chromium, the native programs as the reference, and
// the end of a session as the page tells it. The browser is loaded only by
// the tests that open one: the others run where web/build has not been.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { serveSite } from '../serve.mjs';
import { parsePrograms } from '../table.js';

const here = path.dirname(fileURLToPath(import.meta.url));
export const root = path.resolve(here, '..', '..');
export const site = path.join(root, 'web', 'site');
export const corpus = path.join(root, 'replays');
export const pictures = path.join(root, 'pictures');
export const binDir = process.env.DOSDECK_BIN_DIR || path.join(root, 'build', 'bin');

export const PROGRAMS = parsePrograms(fs.readFileSync(path.join(root, 'programs.tsv'), 'utf8'));
export const DONE = /^done [0-9a-f]{64}$/;
// How a session ends on the page, as its title says.
export const ENDED = /^(done [0-9a-f]{64}|\S+ — (ended|stopped|failed).*)$/;

function chromiumOnPath() {
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const candidate = path.join(dir, name);
      if (fs.existsSync(candidate)) return candidate;
    }
  }
  throw new Error('no chromium on PATH');
}

export function launchOptions() {
  const asRoot = process.getuid && process.getuid() === 0;
  return {
    executablePath: chromiumOnPath(),
    headless: true,
    chromiumSandbox: !asRoot,
    args: ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', ...(asRoot ? ['--no-sandbox'] : [])],
  };
}

// The site on a port of its own and a browser with a profile of its own;
// close() ends both.
export async function openSite(contextOptions = {}) {
  assert.ok(fs.existsSync(path.join(site, 'index.html')), 'web/build has not built the site');
  const server = await serveSite(site);
  const origin = `http://127.0.0.1:${server.address().port}`;
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'dosdeck-chromium-'));
  const { chromium } = await import('playwright-core');
  const context = await chromium.launchPersistentContext(profile, {
    ...launchOptions(), viewport: { width: 1400, height: 1100 }, ...contextOptions,
  });
  return {
    origin,
    context,
    server,
    // A fresh page for the body, closed however the body ends.
    async withPage(body) {
      const page = await context.newPage();
      try {
        return await body(page);
      } finally {
        await page.close();
      }
    },
    async close() {
      await context.close();
      server.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

// The site and a browser whose contexts (a window each, of any size and
// kind) come from newContext() or withPageAt(); close() ends them all.
export async function openBrowser() {
  assert.ok(fs.existsSync(path.join(site, 'index.html')), 'web/build has not built the site');
  const server = await serveSite(site);
  const { chromium } = await import('playwright-core');
  const browser = await chromium.launch(launchOptions());
  const origin = `http://127.0.0.1:${server.address().port}`;
  return {
    origin,
    newContext: (options) => browser.newContext(options),
    // The page index.html?QUERY in a context of its own, closed however the body ends.
    async withPageAt(contextOptions, query, body) {
      const context = await browser.newContext(contextOptions);
      try {
        const page = await context.newPage();
        await page.goto(`${origin}/index.html?${query}`);
        return await body(page, context);
      } finally {
        await context.close();
      }
    },
    async close() {
      await browser.close();
      server.close();
    },
  };
}

// The files under a folder, by their path relative to it.
export function filesUnder(folder) {
  if (!fs.existsSync(folder)) return {};
  const files = {};
  for (const entry of fs.readdirSync(folder, { recursive: true, withFileTypes: true })) {
    if (!entry.isFile()) continue;
    const file = path.join(entry.parentPath ?? entry.path, entry.name);
    files[path.relative(folder, file)] = fs.readFileSync(file);
  }
  return files;
}

// One session of replays/ and the end kept beside it: the exit status, the
// final screen's hash (for a graphical program that opened its screen),
// standard output and the files written on drive C:.
function replay(program, name) {
  const base = path.join(corpus, program, name);
  const stdin = base + '.stdin';
  const end = Object.fromEntries(fs.readFileSync(base + '.end', 'utf8').split('\n').filter(Boolean)
    .map((line) => line.split(' ')));
  return {
    program,
    name,
    id: `${program}/${name}`,
    script: base + '.txt',
    stdin: fs.existsSync(stdin) ? stdin : null,
    status: Number(end.status),
    screen: end.screen ?? null,
    out: fs.existsSync(base + '.out') ? fs.readFileSync(base + '.out') : Buffer.alloc(0),
    files: filesUnder(base + '.c'),
  };
}

// Every session of the corpus, program by program.
export function corpusSessions() {
  return PROGRAMS.flatMap(({ name: program }) => {
    const folder = path.join(corpus, program);
    if (!fs.existsSync(folder)) return [];
    return fs.readdirSync(folder).filter((file) => file.endsWith('.txt')).sort()
      .map((file) => replay(program, file.slice(0, -'.txt'.length)));
  });
}

// The program run natively headless on the same session.
export function runNative(program, { script, stdin }, input) {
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

// The hash of the screen a native headless replay of the script's text ends on.
export function nativeHashOf(program, text) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'dosdeck-script-'));
  const script = path.join(folder, 'session.txt');
  fs.writeFileSync(script, text);
  try {
    return runNative(program, { script }).hash;
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
}

export function dataUrl(text) {
  return 'data:text/plain,' + encodeURIComponent(text);
}

// The page playing a script, with typed answers when there are any.
export function pageUrl(origin, program, { script, stdin }) {
  let url = `${origin}/index.html?program=${program}&input=${encodeURIComponent(dataUrl(script))}`;
  if (stdin != null) url += `&stdin=${encodeURIComponent(dataUrl(stdin))}`;
  return url;
}

export async function waitForEnd(page, timeout = 30000) {
  await page.waitForFunction((ended) => new RegExp(ended).test(document.title), ENDED.source, { timeout });
  return page.title();
}

export async function waitForFirstFrame(page) {
  await page.waitForFunction(() => window.dosdeckFirstFrameMs !== undefined, null, { timeout: 30000 });
}

// Standard output as the program wrote it, until it holds the text.
export async function waitForOutput(page, text) {
  await page.waitForFunction((t) => document.getElementById('stdout').textContent.includes(t), text, { timeout: 30000 });
}

// A script kept in the page's store as the unfinished session of the
// program called name, as Resume finds it.
export function keepSession(page, name, script) {
  return page.evaluate(([program, text]) => new Promise((resolve, reject) => {
    const opening = indexedDB.open('dosdeck-sessions', 1);
    opening.onupgradeneeded = () => opening.result.createObjectStore('unfinished');
    opening.onsuccess = () => {
      const transaction = opening.result.transaction('unfinished', 'readwrite');
      transaction.objectStore('unfinished').put(text, program);
      transaction.oncomplete = resolve;
      transaction.onerror = () => reject(transaction.error);
    };
  }), [name, script]);
}

// A file picked as a user picks it: once the page offers the picking.
export async function pickFile(page, file) {
  await page.waitForSelector('#file-drop:not([hidden])');
  await page.setInputFiles('#file-pick', file);
}

// The session the page recorded, as its download link gives it.
export async function recordingOf(page) {
  await page.waitForSelector('a[download$="-session.txt"]');
  return page.evaluate(async () => (await fetch(document.querySelector('a[download$="-session.txt"]').href)).text());
}

// Control sequences are the terminal's business; the text is what counts.
export function withoutControlSequences(text) {
  return text.replace(/\x1b\[[0-9;?]*[A-Za-z]/g, '');
}

export const DRIVE_C = '/drive_c';

// How the session ended on the page, run in it with the folder of drive C::
// what the kept end says, as the page has it, and what the program said on
// standard error.
export function sessionEnd(driveC) {
  const player = window.dosdeckPage;
  const { FS } = player.module;
  const files = {};
  const walk = (folder) => {
    for (const name of FS.readdir(folder)) {
      if (name === '.' || name === '..') continue;
      const file = folder + '/' + name;
      if (FS.isDir(FS.stat(file).mode)) walk(file);
      else files[file.slice(driveC.length + 1)] = Array.from(FS.readFile(file));
    }
  };
  walk(driveC);
  return { status: player.status, hash: player.hash, out: document.getElementById('stdout').textContent,
    files, errors: player.errors.join('\n'), title: document.title };
}

// Files by their SHA-256, so that a difference reads as a name, not as bytes.
export function digests(files) {
  return Object.fromEntries(Object.entries(files).sort()
    .map(([name, bytes]) => [name, crypto.createHash('sha256').update(Buffer.from(bytes)).digest('hex')]));
}

// Fails unless the page ended the session as the corpus keeps it: its
// status, final screen, standard output and the files it wrote on drive C:.
export function assertEndedAsKept(session, got) {
  assert.deepEqual(
    { status: got.status, screen: session.screen && got.hash, out: withoutControlSequences(got.out),
      files: digests(got.files) },
    { status: session.status, screen: session.screen, out: session.out.toString('utf8'),
      files: digests(session.files) },
    `${session.id} ended as "${got.title}"; standard error:\n${got.errors}`);
}
