// How the site reaches the browser: compressed, the terminal library only
// where text is read or written, small pictures, and after a first visit
// offline too, from a cache named after the build, as an app to install.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { chromium } from 'playwright-core';

import { serveSite } from '../serve.mjs';
import { linkFragment } from '../share.js';
import {
  PROGRAMS, corpus, launchOptions, nativeHashOf, openSite, site as siteDir, waitForEnd, waitForFirstFrame, waitForOutput,
} from './harness.mjs';

let site;

before(async () => {
  site = await openSite();
});

after(async () => {
  await site?.close();
});

function get(origin, file, headers = {}) {
  return new Promise((resolve, reject) => {
    http.get(origin + file, { headers }, (response) => {
      const chunks = [];
      response.on('data', (chunk) => chunks.push(chunk));
      response.on('end', () => resolve({ status: response.statusCode, headers: response.headers, body: Buffer.concat(chunks) }));
    }).on('error', reject);
  });
}

// A page that reloads meanwhile (as one does when a new build takes over) only asks again.
async function until(condition, timeoutMs = 30000) {
  const end = Date.now() + timeoutMs;
  while (!(await condition().catch(() => false))) {
    if (Date.now() > end) throw new Error('waited in vain for ' + condition);
    await new Promise((resolve) => setTimeout(resolve, 200));
  }
}

// What the page fetched over the network, by file.
async function fetched(url) {
  const page = await site.context.newPage();
  const files = [];
  page.on('request', (request) => files.push(new URL(request.url()).pathname));
  try {
    await page.goto(url);
    await page.waitForLoadState('load');
    await page.waitForTimeout(500);
    return files;
  } finally {
    await page.close();
  }
}

describe('the server', () => {
  test('sends compressed what compresses, as the browser takes it, and revalidates by tag', async () => {
    const raw = fs.statSync(path.join(siteDir, 'programs', 'serpent.wasm')).size;
    const br = await get(site.origin, '/programs/serpent.wasm', { 'Accept-Encoding': 'gzip, deflate, br' });
    assert.equal(br.headers['content-encoding'], 'br');
    assert.equal(br.headers['content-type'], 'application/wasm');
    assert.ok(br.body.length < raw / 3, `${br.body.length} of ${raw} bytes`);
    const gz = await get(site.origin, '/programs/serpent.wasm', { 'Accept-Encoding': 'gzip' });
    assert.equal(gz.headers['content-encoding'], 'gzip');
    const plain = await get(site.origin, '/programs/serpent.wasm');
    assert.equal(plain.headers['content-encoding'], undefined);
    assert.equal(plain.body.length, raw);
    const again = await get(site.origin, '/programs/serpent.wasm', { 'Accept-Encoding': 'br', 'If-None-Match': br.headers.etag });
    assert.equal(again.status, 304);
    const png = await get(site.origin, '/shots/serpent.png', { 'Accept-Encoding': 'br' });
    assert.equal(png.headers['content-encoding'], undefined, 'a PNG is compressed already');
  });

  test('serves nothing outside the site, nor the compressed copies by their own names', async () => {
    for (const file of ['/../programs.tsv', '/%2e%2e/README.md', '/programs/serpent.wasm.br', '/no-such-file'])
      assert.equal((await get(site.origin, file)).status, 404, file);
  });
});

describe('what a page loads', () => {
  test('the terminal library only for the programs that read or write text', async () => {
    const terminal = (files) => files.some((file) => file.includes('/vendor/xterm'));
    assert.equal(terminal(await fetched(site.origin + '/index.html')), false, 'the index');
    assert.equal(terminal(await fetched(site.origin + '/index.html?program=serpent')), false, 'serpent');
    assert.equal(terminal(await fetched(site.origin + '/index.html?program=spiralfill')), true, 'spiralfill');
    assert.equal(terminal(await fetched(site.origin + '/index.html?program=tromino')), true, 'tromino asks questions');
  });

  test('the pictures of the index are small', () => {
    for (const program of PROGRAMS) {
      const file = path.join(siteDir, 'shots', program.name + (program.graphical ? '.png' : '.svg'));
      const size = fs.statSync(file).size;
      assert.ok(size > 100 && size < 60000, `${program.name}: ${size} bytes`);
    }
  });
});

describe('the site as an app', () => {
  test('can be installed: a manifest with icons, a worker that answers fetches', async () => {
    const page = await site.context.newPage();
    try {
      await page.goto(site.origin + '/index.html');
      await page.evaluate(() => navigator.serviceWorker.ready);
      const manifest = await page.evaluate(async () => (await fetch(document.querySelector('link[rel=manifest]').href)).json());
      assert.equal(manifest.name, 'dosdeck');
      for (const icon of manifest.icons) assert.equal((await get(site.origin, '/' + icon.src)).status, 200, icon.src);
      const cdp = await site.context.newCDPSession(page);
      const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
      assert.deepEqual(installabilityErrors, []);
    } finally {
      await page.close();
    }
  });

  test('after a first visit a game and a console program play offline; a rebuilt site takes over at once', async () => {
    // A copy of the site that can be rebuilt underneath the browser.
    const copy = fs.mkdtempSync(path.join(os.tmpdir(), 'dosdeck-site-'));
    fs.cpSync(siteDir, copy, { recursive: true });
    const server = await serveSite(copy);
    const origin = `http://127.0.0.1:${server.address().port}`;
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'dosdeck-chromium-'));
    const context = await chromium.launchPersistentContext(profile, launchOptions());
    const builds = (page) => page.evaluate(async () => (await caches.keys()).filter((name) => name.startsWith('dosdeck-')));
    try {
      const page = await context.newPage();
      await page.goto(origin + '/index.html');
      await page.evaluate(() => navigator.serviceWorker.ready);
      const build = /const BUILD = "([0-9a-f]{16})"/.exec(fs.readFileSync(path.join(copy, 'sw.js'), 'utf8'))[1];
      // Everything is kept once the worker has filled its cache.
      await until(() => page.evaluate(async (name) => {
        const cache = await caches.open(name);
        return !!(await cache.match('programs/serpent.wasm')) && !!(await cache.match('programs/spiralfill.wasm'));
      }, 'dosdeck-' + build));
      assert.deepEqual(await builds(page), ['dosdeck-' + build]);

      await context.setOffline(true);
      await page.goto(origin + '/index.html?program=serpent');
      await waitForFirstFrame(page);
      await page.goto(origin + '/index.html?program=spiralfill');
      await waitForOutput(page, 'n=?');
      // A shared link opens offline too, ready to watch, and plays to its end.
      const session = fs.readFileSync(path.join(corpus, 'serpent', 'pause_and_wall.txt'), 'utf8');
      await page.goto(origin + '/index.html?program=serpent' + await linkFragment(session));
      await page.selectOption('#tape-speed', '16');
      assert.equal(await waitForEnd(page), 'done ' + nativeHashOf('serpent', session));
      await context.setOffline(false);

      // Rebuilt: a picture changes, and the worker with it.
      const changed = fs.readFileSync(path.join(copy, 'shots', 'perfnum.svg'), 'utf8').replace('</svg>', '<!-- rebuilt --></svg>');
      fs.writeFileSync(path.join(copy, 'shots', 'perfnum.svg'), changed);
      const worker = fs.readFileSync(path.join(copy, 'sw.js'), 'utf8').replace(build, 'feedfacefeedface');
      fs.writeFileSync(path.join(copy, 'sw.js'), worker);
      for (const file of ['shots/perfnum.svg', 'sw.js']) {
        for (const suffix of ['.br', '.gz']) fs.rmSync(path.join(copy, file + suffix), { force: true });
      }
      await page.goto(origin + '/index.html');
      await until(async () => (await builds(page)).join() === 'dosdeck-feedfacefeedface');
      const picture = await page.evaluate(async () => (await fetch('shots/perfnum.svg')).text());
      assert.ok(picture.includes('<!-- rebuilt -->'), 'the rebuilt file, not the kept one');
    } finally {
      await context.close();
      server.close();
      fs.rmSync(profile, { recursive: true, force: true });
      fs.rmSync(copy, { recursive: true, force: true });
    }
  });
});
