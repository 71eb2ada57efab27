// Drive C: with several tabs open: what each tab writes is kept, a tab
// waits for the others' lock before it opens a file, and a tab that writes
// nothing takes nothing away.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, beforeEach, describe, test } from 'node:test';

import { DONE, binDir, dataUrl, openSite, pickFile, site as siteDir, waitForEnd } from './harness.mjs';

const GAUSS = '/drive_c/tc/mycode/gauss.txt';
const SCREEN = '/drive_c/tc/SCREEN.BMP';
const RUN_START = /-{25}\n/g;  // blurkern begins each run with this line, right after the last run
const CAPTURE_NAME = 'c:\\tc\\SCREEN.BMP';
const SAVE_AND_END = 'wait 200\nkey s\nwait 200\nkey e\n';

let site;

// Each test on a browser profile of its own, so on an empty drive C:.
beforeEach(async () => {
  await site?.close();
  site = await openSite();
});

after(async () => {
  await site?.close();
});

function scripted(name, script, extra = '') {
  return `${site.origin}/index.html?program=${name}&input=${encodeURIComponent(dataUrl(script))}${extra}`;
}

// What the browser's storage holds, read by a page of the site: the file's
// bytes, or with no file every name it keeps.
async function stored(file) {
  const page = await site.context.newPage();
  try {
    await page.goto(site.origin + '/index.html');
    return await page.evaluate((key) => new Promise((resolve, reject) => {
      const opening = indexedDB.open('/drive_c');
      opening.onerror = () => reject(opening.error);
      opening.onsuccess = () => {
        const db = opening.result;
        if (!db.objectStoreNames.contains('FILE_DATA')) {
          resolve(key ? null : []);
          return;
        }
        const store = db.transaction('FILE_DATA').objectStore('FILE_DATA');
        const read = key ? store.get(key) : store.getAllKeys();
        read.onsuccess = () => resolve(key ? (read.result?.contents ? Array.from(read.result.contents) : null) : read.result);
        read.onerror = () => reject(read.error);
      };
    }), file);
  } finally {
    await page.close();
  }
}

// A folder put in the storage as the page keeps folders, before any program runs.
async function storeFolder(folder) {
  const page = await site.context.newPage();
  try {
    await page.goto(site.origin + '/index.html');
    await page.evaluate((key) => new Promise((resolve, reject) => {
      const opening = indexedDB.open('/drive_c', 21);
      opening.onupgradeneeded = () => opening.result.createObjectStore('FILE_DATA').createIndex('timestamp', 'timestamp');
      opening.onerror = () => reject(opening.error);
      opening.onsuccess = () => {
        const transaction = opening.result.transaction('FILE_DATA', 'readwrite');
        transaction.objectStore('FILE_DATA').put({ timestamp: new Date(), mode: 0o40777 }, key);
        transaction.oncomplete = resolve;
        transaction.onerror = () => reject(transaction.error);
      };
    }), folder);
  } finally {
    await page.close();
  }
}

// The screen hash of native bmpview showing the picture at c:\tc\SCREEN.BMP.
function nativeViewOfCapture(capture, script) {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'dosdeck-native-'));
  try {
    fs.writeFileSync(path.join(work, 'script.txt'), script);
    fs.mkdirSync(path.join(work, 'c', 'tc'), { recursive: true });
    fs.writeFileSync(path.join(work, 'c', 'tc', 'SCREEN.BMP'), capture);
    const result = spawnSync(path.join(binDir, 'bmpview'), [], {
      cwd: work,
      input: CAPTURE_NAME + '\n',
      env: { ...process.env, DOSDECK_VIDEO: 'headless', DOSDECK_INPUT: path.join(work, 'script.txt'),
        DOSDECK_SNAPSHOT_HASH: '1', DOSDECK_DRIVE_C: path.join(work, 'c') },
      timeout: 30000,
    });
    assert.equal(result.status, 0, String(result.stderr));
    assert.doesNotMatch(String(result.stderr), /not shown/);
    return /screen sha256 ([0-9a-f]{64})/.exec(String(result.stderr))[1];
  } finally {
    fs.rmSync(work, { recursive: true, force: true });
  }
}

async function storedText(file) {
  const bytes = await stored(file);
  return bytes && Buffer.from(bytes).toString('latin1');
}

describe('drive C: in two tabs at once', () => {
  test('two blurkern tabs both keep their tables', async () => {
    // Both run in real time and end together, so each has started before the other ends.
    const [first, second] = [await site.context.newPage(), await site.context.newPage()];
    const url = scripted('blurkern', 'wait 1500\nkey a\n', '&speed=real');
    await Promise.all([first.goto(url), second.goto(url)]);
    assert.match(await waitForEnd(first), DONE);
    assert.match(await waitForEnd(second), DONE);
    await Promise.all([first.close(), second.close()]);
    const text = await storedText(GAUSS);
    assert.equal((text.match(RUN_START) || []).length, 2, text);
    assert.equal((text.match(/result=\d+/g) || []).length, 2, text);
  });

  test('a tab opens a file only when no other tab holds the lock', async () => {
    const holder = await site.context.newPage();
    await holder.goto(site.origin + '/index.html');
    await holder.evaluate(() => {
      window.held = new Promise((taken) => {
        navigator.locks.request('dosdeck drive C:', () => new Promise((release) => {
          window.release = release;
          taken();
        }));
      });
      return window.held;
    });
    const page = await site.context.newPage();
    await page.goto(scripted('blurkern', 'wait 100\nkey a\n'));
    // blurkern opens its file before it writes a word.
    await page.waitForTimeout(1000);
    assert.equal(await page.textContent('#stdout'), '');
    assert.equal(await page.title(), 'blurkern — dosdeck');
    await holder.evaluate(() => window.release());
    assert.match(await waitForEnd(page), DONE);
    assert.match(await page.textContent('#stdout'), /result1=/);
    await Promise.all([holder.close(), page.close()]);
  });

  test('a serpent tab opened and stopped leaves the SCREEN.BMP that another tab saved meanwhile', async () => {
    const serpent = await site.context.newPage();
    await serpent.goto(site.origin + '/index.html?program=serpent');
    await serpent.waitForFunction(() => window.dosdeckFirstFrameMs !== undefined);
    const viewer = await site.context.newPage();
    await viewer.goto(scripted('bmpview', 'wait 200\nkey s\nwait 200\nkey e\n'));
    await pickFile(viewer, path.join(siteDir, 'pictures', 'CELLS12.bmp'));
    assert.match(await waitForEnd(viewer), DONE);
    const saved = await stored(SCREEN);
    assert.ok(saved && saved.length > 1000, 'bmpview saved the screen');
    await serpent.click('#stop');
    assert.equal(await waitForEnd(serpent), 'serpent — stopped');
    await Promise.all([serpent.close(), viewer.close()]);
    assert.deepEqual(await stored(SCREEN), saved);
  });

  test("bmpview's capture is kept whole as SCREEN.BMP alone, and the next tab shows it", async () => {
    const first = await site.context.newPage();
    await first.goto(scripted('bmpview', SAVE_AND_END));
    await pickFile(first, path.join(siteDir, 'pictures', 'CELLS12.bmp'));
    assert.match(await waitForEnd(first), DONE);
    await first.close();
    assert.deepEqual(await stored(), [SCREEN]);
    const capture = Buffer.from(await stored(SCREEN));
    assert.equal(capture.toString('latin1', 0, 2), 'BM');
    assert.equal(capture.readUInt32LE(2), capture.length, 'as long as its header says');

    const second = await site.context.newPage();
    await second.goto(scripted('bmpview', SAVE_AND_END, '&stdin=' + encodeURIComponent(dataUrl(CAPTURE_NAME + '\n'))));
    const title = await waitForEnd(second);
    assert.doesNotMatch(await second.textContent('#output'), /not shown/);
    assert.equal(title, 'done ' + nativeViewOfCapture(capture, SAVE_AND_END));
    await second.close();
    assert.deepEqual(await stored(), [SCREEN]);
  });

  test('a capture that cannot take the place of SCREEN.BMP leaves no file behind', async () => {
    await storeFolder(SCREEN);
    const page = await site.context.newPage();
    await page.goto(scripted('bmpview', SAVE_AND_END));
    await pickFile(page, path.join(siteDir, 'pictures', 'CELLS12.bmp'));
    assert.equal(await waitForEnd(page), 'bmpview — ended with status 1');
    assert.match(await page.textContent('#stdout'), /write file fail!/);
    assert.equal(await page.locator('#downloads a').count(), 0);
    await page.close();
    assert.deepEqual(await stored(), [SCREEN]);
    assert.equal(await stored(SCREEN), null, 'still the folder, with no contents');
  });

  test('a file written in one tab is there for the next program in another', async () => {
    const first = await site.context.newPage();
    await first.goto(scripted('blurkern', 'wait 100\nkey a\n'));
    assert.match(await waitForEnd(first), DONE);
    const second = await site.context.newPage();
    await second.goto(scripted('blurkern', 'wait 100\nkey a\n'));
    assert.match(await waitForEnd(second), DONE);
    const offered = await second.evaluate(async () => (await fetch(document.querySelector('a[download="gauss.txt"]').href)).text());
    assert.equal((offered.match(RUN_START) || []).length, 2, 'the download holds the file as it now is');
    await Promise.all([first.close(), second.close()]);
  });
});
