// Drive C: with several tabs open: what each tab writes is kept, a tab
// waits for the others' lock before it opens a file, and a tab that writes
// nothing takes nothing away.
import assert from 'node:assert/strict';
import path from 'node:path';
import { after, beforeEach, describe, test } from 'node:test';

import { DONE, dataUrl, openSite, site as siteDir, waitForEnd } from './harness.mjs';

const GAUSS = '/drive_c/tc/mycode/gauss.txt';
const SCREEN = '/drive_c/tc/SCREEN.BMP';
const RUN_START = /-{25}\n/g;  // blurkern begins each run with this line, right after the last run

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

// A file as the browser's storage holds it, read by a page of the site.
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
          resolve(null);
          return;
        }
        const read = db.transaction('FILE_DATA').objectStore('FILE_DATA').get(key);
        read.onsuccess = () => resolve(read.result ? Array.from(read.result.contents) : null);
        read.onerror = () => reject(read.error);
      };
    }), file);
  } finally {
    await page.close();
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
    await viewer.setInputFiles('#file-pick', path.join(siteDir, 'pictures', 'CELLS12.bmp'));
    assert.match(await waitForEnd(viewer), DONE);
    const saved = await stored(SCREEN);
    assert.ok(saved && saved.length > 1000, 'bmpview saved the screen');
    await serpent.click('#stop');
    assert.equal(await waitForEnd(serpent), 'serpent — stopped');
    await Promise.all([serpent.close(), viewer.close()]);
    assert.deepEqual(await stored(SCREEN), saved);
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
