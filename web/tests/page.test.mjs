// The page as a user meets it: the index, keys and typed lines reaching the
// program once, what a program writes staying visible, the end told in
// plain words, Stop, downloads, recordings, full screen.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { DONE, PROGRAMS, dataUrl, openSite, pickFile, runNative, site as siteDir, waitForEnd,
  waitForFirstFrame, waitForOutput } from './harness.mjs';

let site;

before(async () => {
  site = await openSite();
});

after(async () => {
  await site?.close();
});

const withPage = (body) => site.withPage(body);

function scripted(name, script, stdin) {
  let url = `${site.origin}/index.html?program=${name}&input=${encodeURIComponent(dataUrl(script))}`;
  if (stdin !== undefined) url += `&stdin=${encodeURIComponent(dataUrl(stdin))}`;
  return url;
}

async function stillRunning(page, name) {
  await page.waitForTimeout(400);
  assert.equal(await page.title(), name + ' — dosdeck', 'the program has ended');
}

describe('the index', () => {
  test('shows every program with its picture, grouped into games, demos and console programs', async () => {
    await withPage(async (page) => {
      const broken = [];
      page.on('response', (response) => {
        if (!response.ok()) broken.push(response.url());
      });
      await page.goto(site.origin + '/index.html');
      const groups = page.locator('#index section.group');
      assert.deepEqual(await groups.locator('h2').allTextContents(), ['Games', 'Graphics demos', 'Console programs']);
      for (const kind of ['game', 'demo', 'console']) {
        const names = await page.locator(`section[data-kind="${kind}"] .card .name`).allTextContents();
        assert.deepEqual(names, PROGRAMS.filter((p) => p.kind === kind).map((p) => p.name));
      }
      for (const program of PROGRAMS) {
        const card = page.locator('.card', { has: page.locator('.name', { hasText: new RegExp(`^${program.name}$`) }) });
        assert.equal(await card.locator('.what').textContent(), program.what);
        assert.equal(await card.locator('.help').textContent(), program.help);
        assert.equal(await card.locator('a').getAttribute('href'), 'index.html?program=' + program.name);
        const picture = card.locator('img');
        await picture.scrollIntoViewIfNeeded();
        await page.waitForFunction((img) => img.complete, await picture.elementHandle());
        assert.ok(await picture.evaluate((img) => img.naturalWidth > 0), program.name + "'s picture");
      }
      assert.deepEqual(broken, [], 'nothing asked for is missing, a favicon.ico least of all');
    });
  });

  test('opened from the file system, says how to serve the site', async () => {
    await withPage(async (page) => {
      await page.goto('file://' + path.join(siteDir, 'index.html'));
      assert.match(await page.textContent('#message'), /web\/build --serve/);
      assert.ok(await page.isVisible('#message'));
    });
  });
});

describe('input', () => {
  test('keys typed on the canvas reach the program; the end is told in words, not as a hash', async () => {
    await withPage(async (page) => {
      await page.goto(site.origin + '/index.html?program=serpent');
      await waitForFirstFrame(page);
      await page.keyboard.press('Escape');  // ends the game: GAME OVER!
      await stillRunning(page, 'serpent');
      await page.keyboard.press('Space');  // any key closes
      assert.equal(await waitForEnd(page), 'serpent — ended');
      assert.equal(await page.textContent('#message'), 'serpent — ended');
    });
  });

  for (const [name, answer, shown] of [['spiralfill', '2', /1\s+2\s*\r?\n\s*4\s+3/], ['starpat', '3', /\*\*\*\*\*/]]) {
    test(`a line typed for ${name} reaches it once: it still waits for its key afterwards`, async () => {
      await withPage(async (page) => {
        await page.goto(site.origin + '/index.html?program=' + name);
        await waitForOutput(page, 'n=?');
        await page.keyboard.type('9');
        await page.keyboard.press('Backspace');
        await page.keyboard.type(answer);
        await page.keyboard.press('Enter');
        await page.waitForFunction((s) => new RegExp(s).test(document.getElementById('stdout').textContent), shown.source);
        await stillRunning(page, name);
        await page.keyboard.press('x');
        assert.equal(await waitForEnd(page), name + ' — ended');
      });
    });
  }
});

describe('what a program writes stays in sight', () => {
  test("bmpview's reason for not showing a picture is below its screen, then over it at the end", async () => {
    await withPage(async (page) => {
      await page.goto(site.origin + '/index.html?program=bmpview');
      await waitForOutput(page, 'input the filename');
      await pickFile(page, { name: 'notes.bmp', mimeType: 'image/bmp', buffer: Buffer.from('not a picture') });
      // bmpview says why on standard error, which the page shows as an error.
      const reason = 'bmpview: picture "notes.bmp" not shown: not a BMP file (it does not start with BM)';
      await page.waitForFunction((text) => [...document.querySelectorAll('#output .error')]
        .some((line) => line.textContent.includes(text)), reason);
      assert.ok(await page.isVisible('#canvas'));
      assert.ok(await page.isVisible('#output'));
      const [screen, text] = [await page.locator('#canvas').boundingBox(), await page.locator('#output').boundingBox()];
      assert.ok(text.y >= screen.y + screen.height - 1, 'below the screen while it runs');
      await page.keyboard.press('s');
      await page.keyboard.press('e');
      // A picture it could not show: bmpview could not do its work.
      assert.equal(await waitForEnd(page), 'bmpview — ended with status 1');
      assert.ok(await page.isVisible('#output.over'));
    });
  });

  test("segtime's clearing of the text screen reaches the terminal", async () => {
    await withPage(async (page) => {
      await page.goto(scripted('segtime', 'wait 1500\nkey Space\n'));
      assert.match(await waitForEnd(page), DONE);
      assert.ok((await page.textContent('#stdout')).includes('\x1b[2J'), 'segtime clears the terminal');
    });
  });

  test('"open file error!" after the screen has closed is shown, and the end says the status', async () => {
    await withPage(async (page) => {
      await page.goto(scripted('bmpview', 'wait 100\nkey a\n', 'nosuch.bmp\n'));
      assert.equal(await waitForEnd(page), 'bmpview — ended with status 1');
      assert.ok(await page.isVisible('#output'));
      assert.match(await page.textContent('#output'), /open file error!/);
      assert.match(await page.textContent('#message'), /^bmpview — ended with status 1/);
    });
  });
});

describe('the end in plain words', () => {
  for (const [name, waitFor, invented] of [
    ['spiralfill', 'n=?', /input ended/],
    ['tromino', 'please input k', /Input invalid/],
  ]) {
    test(`Stop while ${name} waits for an answer: stopped, and no input error is invented`, async () => {
      await withPage(async (page) => {
        await page.goto(site.origin + '/index.html?program=' + name);
        await waitForOutput(page, waitFor);
        await page.click('#stop');
        assert.equal(await waitForEnd(page), name + ' — stopped');
        assert.equal(await page.textContent('#message'), name + ' — stopped');
        await page.waitForTimeout(300);
        assert.doesNotMatch(await page.textContent('body'), invented);
        assert.doesNotMatch(await page.textContent('#stdout'), invented);
      });
    });
  }

  test('Stop during a game: stopped', async () => {
    await withPage(async (page) => {
      await page.goto(site.origin + '/index.html?program=blockfall');
      await waitForFirstFrame(page);
      await page.click('#stop');
      assert.equal(await waitForEnd(page), 'blockfall — stopped');
    });
  });

  test('a script that cannot be fetched: failed, and what failed', async () => {
    await withPage(async (page) => {
      await page.goto(site.origin + '/index.html?program=serpent&input=' + encodeURIComponent(site.origin + '/no-such-script.txt'));
      const title = await waitForEnd(page);
      assert.match(title, /^serpent — failed: Could not fetch the input script .*404/);
      assert.equal(await page.textContent('#message'), title);
    });
  });

  test('a malformed script: the status and what is wrong with it', async () => {
    await withPage(async (page) => {
      await page.goto(scripted('serpent', 'wait 10\njump 3\n'));
      assert.equal(await waitForEnd(page), 'serpent — ended with status 2');
      assert.match(await page.textContent('#message'), /status 2[\s\S]*input\.txt:2: unknown command 'jump'/);
    });
  });
});

describe('downloads', () => {
  test('only what this run wrote on drive C: is offered, each file as its own link', async () => {
    const offered = async (page) => page.locator('#downloads a').evaluateAll((links) => links.map((a) => a.download));
    await withPage(async (page) => {
      await page.goto(scripted('blurkern', 'wait 100\nkey a\n'));
      assert.match(await waitForEnd(page), DONE);
      assert.deepEqual(await offered(page), ['gauss.txt']);
      const text = await page.evaluate(async () => (await fetch(document.querySelector('#downloads a').href)).text());
      assert.match(text, /result=\d+/);
    });
    await withPage(async (page) => {
      await page.goto(scripted('bmpview', 'wait 200\nkey s\nwait 200\nkey e\n'));
      await pickFile(page, path.join(siteDir, 'pictures', 'CELLS12.bmp'));
      assert.match(await waitForEnd(page), DONE);
      assert.deepEqual(await offered(page), ['SCREEN.BMP']);
    });
    await withPage(async (page) => {
      await page.goto(scripted('serpent', 'wait 100\nkey Esc\nwait 100\nkey Space\n'));
      assert.match(await waitForEnd(page), DONE);
      assert.deepEqual(await offered(page), []);
    });
  });
});

describe('the window’s keys and recordings', () => {
  test('a recorded session replays natively to the same screen', async () => {
    await withPage(async (page) => {
      await page.goto(site.origin + '/index.html?program=tilepair&record=1');
      await waitForFirstFrame(page);
      const box = await page.locator('#canvas').boundingBox();
      for (const [x, y] of [[100, 100], [200, 150], [300, 200]]) {
        await page.mouse.move(box.x + (x + 0.5) * box.width / 640, box.y + (y + 0.5) * box.height / 480);
        await page.mouse.down();
        await page.mouse.up();
        await page.waitForTimeout(150);
      }
      await page.keyboard.press('ArrowRight');
      await page.keyboard.press('Enter');
      await page.keyboard.press('Alt+Enter');  // full screen, which the program never sees
      await page.waitForTimeout(200);
      assert.equal(await page.evaluate(() => document.fullscreenElement?.id), 'player');
      await page.keyboard.press('Alt+Enter');
      await page.waitForFunction(() => !document.fullscreenElement);
      await page.click('#record');  // stop and keep the recording
      const title = await waitForEnd(page);
      assert.equal(title, 'tilepair — stopped');
      const recording = await page.evaluate(async () => {
        const link = document.querySelector('a[download="tilepair-session.txt"]');
        return (await fetch(link.href)).text();
      });
      assert.match(recording, /^# program: tilepair$/m);
      assert.match(recording, /^down left$/m);
      assert.equal((recording.match(/^key Enter$/gm) || []).length, 1, recording);
      const file = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'dosdeck-recording-')), 'session.txt');
      fs.writeFileSync(file, recording);
      const replayed = runNative('tilepair', { script: file, stdin: null });
      fs.rmSync(path.dirname(file), { recursive: true, force: true });
      const shown = await page.evaluate(() => window.dosdeckPage.hash);
      assert.equal(replayed.hash, shown, recording);
    });
  });
});
