// A gamepad in the page, played by a scripted navigator.getGamepads: its
// controls reach the program as the page's own keys and the mouse do, which
// the session's recording shows, and the help says what they give.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { padHelp, parsePadTable } from '../gamepad.js';
import { PROGRAMS, openSite, root, waitForFirstFrame } from './harness.mjs';

let site;

before(async () => {
  site = await openSite();
});

after(async () => {
  await site?.close();
});

const BUTTON = { south: 0, east: 1, leftshoulder: 4, rightshoulder: 5, start: 9, left: 14 };

// A standard pad that the test presses and leans, plugged in before the page starts.
function scriptedPad() {
  const pad = { id: 'scripted pad', index: 0, connected: true, mapping: 'standard', timestamp: 0,
    buttons: Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 })), axes: [0, 0, 0, 0] };
  window.scriptedPad = pad;
  navigator.getGamepads = () => [pad, null, null, null];
}

async function openWithPad(page, program) {
  await page.addInitScript(scriptedPad);
  await page.goto(`${site.origin}/index.html?program=${program}`);
  await waitForFirstFrame(page);
  await page.waitForTimeout(200);
}

async function button(page, index, ms = 100) {
  await page.evaluate((i) => { window.scriptedPad.buttons[i] = { pressed: true, touched: true, value: 1 }; }, index);
  await page.waitForTimeout(ms);
  await page.evaluate((i) => { window.scriptedPad.buttons[i] = { pressed: false, touched: false, value: 0 }; }, index);
  await page.waitForTimeout(150);
}

async function lean(page, axis, value, ms) {
  await page.evaluate(([a, v]) => { window.scriptedPad.axes[a] = v; }, [axis, value]);
  await page.waitForTimeout(ms);
  await page.evaluate((a) => { window.scriptedPad.axes[a] = 0; }, axis);
  await page.waitForTimeout(150);
}

// The recording the page keeps of the session, its input lines only.
async function recorded(page) {
  const text = await page.evaluate(() => window.dosdeckPage.module.FS.readFile('/session/recording.txt', { encoding: 'utf8' }));
  return text.split('\n').filter((line) => /^(key|mouse|down|up|click) /.test(line));
}

describe('a gamepad', () => {
  test('plays serpent with its keys: Start p, south Space, the d-pad and the stick the arrows, held ones repeating',
    async () => {
      await site.withPage(async (page) => {
        await openWithPad(page, 'serpent');
        await button(page, BUTTON.start);
        await button(page, BUTTON.south);
        await button(page, BUTTON.left);
        await lean(page, 0, -0.8, 100);
        await lean(page, 0, 0.4, 100);  // not far enough to press
        await button(page, BUTTON.left, 900);
        const lines = await recorded(page);
        assert.deepEqual(lines.slice(0, 4), ['key p', 'key Space', 'key Left', 'key Left']);
        const repeats = lines.slice(4);
        assert.ok(repeats.length >= 3 && repeats.every((line) => line === 'key Left'), lines.join(', '));
        assert.equal(await page.title(), 'serpent — dosdeck', 'the game goes on, paused');
      });
    });

  test("moves tilepair's mouse with the right stick and clicks with the shoulders", async () => {
    await site.withPage(async (page) => {
      await openWithPad(page, 'tilepair');
      await lean(page, 2, 1, 300);
      await button(page, BUTTON.rightshoulder);
      await button(page, BUTTON.leftshoulder);
      const lines = await recorded(page);
      const moves = lines.filter((line) => line.startsWith('mouse ')).map((line) => line.split(' ').map(Number));
      assert.ok(moves.length >= 3, lines.join(', '));
      for (let i = 1; i < moves.length; i++) {
        assert.ok(moves[i][1] > moves[i - 1][1], 'rightwards: ' + lines.join(', '));
        assert.equal(moves[i][2], 240, 'from the middle of the screen, level');
      }
      const clicks = lines.filter((line) => !line.startsWith('mouse '));
      assert.deepEqual(clicks, ['down left', 'up left', 'down right', 'up right']);
    });
  });

  const SERPENT_PAD_HELP = 'serpent — Gamepad — the d-pad or the left stick: the arrows; the lower face button: Space; '
    + 'the right face button: Esc; the left face button: Space; Start: p; Back: Esc';

  test('is named in the help once it is plugged in', async () => {
    await site.withPage(async (page) => {
      await page.goto(`${site.origin}/index.html?program=serpent`);
      await waitForFirstFrame(page);
      assert.match(await page.locator('#now-playing').textContent(), /^serpent — (?!Gamepad)/, 'no pad yet');
      await page.evaluate(scriptedPad);
      await page.evaluate(() => window.dispatchEvent(new Event('gamepadconnected')));
      assert.equal(await page.locator('#now-playing').textContent(), SERPENT_PAD_HELP);
    });
  });

  test('plugged in before the page started, is named in the help from the start', async () => {
    await site.withPage(async (page) => {
      await openWithPad(page, 'serpent');
      assert.equal(await page.locator('#now-playing').textContent(), SERPENT_PAD_HELP);
    });
  });
});

// The README's table under "## Gamepads", its code marks taken off.
function readmePadRows() {
  const readme = fs.readFileSync(path.join(root, 'README.md'), 'utf8');
  const section = readme.split(/^##+ /m).find((part) => part.startsWith('Gamepads'));
  assert.ok(section, 'the README has a section "Gamepads"');
  return section.split('\n').filter((line) => line.startsWith('|')).slice(2)
    .map((line) => line.slice(1, -1).split(' | ').map((cell) => cell.trim().replace(/`/g, '')));
}

describe('gamepad.tsv', () => {
  const table = parsePadTable(fs.readFileSync(path.join(root, 'gamepad.tsv'), 'utf8'));

  test("the README's table of the gamepad says what the table says, in its order", () => {
    assert.deepEqual(readmePadRows(), table.map((row) => [row.name, row.gives.join(' ')]));
  });

  test('gives every program that has keys something, and nothing to one without', () => {
    for (const program of PROGRAMS) {
      const help = padHelp(table, program);
      assert.equal(help !== '', program.keys.length > 0, program.name);
    }
  });
});
