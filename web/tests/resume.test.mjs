// Resume and Rewind on the page: a game left mid-way plays on from where it
// stopped, a kept session that no longer replays is dropped, and Rewind goes
// back five seconds, in the recording too.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { PALETTE, REWIND } from '../shared.js';
import { PROGRAMS, keepSession, openBrowser, openSite, recordingOf, runNative, waitForEnd, waitForFirstFrame } from './harness.mjs';

let site;

before(async () => {
  site = await openSite();
});

after(async () => {
  await site?.close();
});

const withPage = (body) => site.withPage(body);

// The canvas as the page shows it, by the SHA-256 of its pixels.
function screenHash(page) {
  return page.evaluate(async () => {
    const canvas = document.getElementById('canvas');
    const pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', pixels));
    return [...digest].map((byte) => byte.toString(16).padStart(2, '0')).join('');
  });
}

// Until what the page says passes the test, 15 s at most; then the last
// reading. Each reading waits for the page's next frame first, so the
// tests poll the page frame by frame, not by the clock; a reading while the
// page loads again is null.
async function untilAtFrame(page, read, arg, holds) {
  const deadline = Date.now() + 15000;
  let value = null;
  do value = await page.evaluate(read, arg).catch(() => null);
  while (!holds(value) && Date.now() < deadline);
  return value;
}

const canvasHash = async () => {
  await new Promise(requestAnimationFrame);
  const canvas = document.getElementById('canvas');
  const pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', pixels));
  return [...digest].map((byte) => byte.toString(16).padStart(2, '0')).join('');
};

// Until the canvas shows that screen, which a replay at full speed reaches soon.
async function waitForScreen(page, hash, what) {
  assert.equal(await untilAtFrame(page, canvasHash, null, (shown) => shown === hash), hash, what);
}

// A click on a button that loads the page again, and its first frame there.
async function clickAndReload(page, button) {
  await Promise.all([page.waitForNavigation(), page.click(button)]);
  await waitForFirstFrame(page);
}

// The program's time, in milliseconds: the tests wait for the program to
// reach a moment, whatever the machine's load does to real time.
function programMs(page) {
  return page.evaluate(() => window.dosdeckPage.module.dosdeckMachine.programMs());
}

async function untilProgramMs(page, ms) {
  await page.waitForFunction((t) => window.dosdeckPage.module.dosdeckMachine.programMs() >= t, ms, { timeout: 60000 });
}

async function forProgramMs(page, ms) {
  await untilProgramMs(page, await programMs(page) + ms);
}

// Until the program has been handed the input the page queued: the queue
// is empty, and program time has moved on twice since (the input taken at
// one poll is handed over at the take that follows), and a frame is due.
async function handed(page) {
  await page.waitForFunction(() => window.dosdeckPage.events.length === 0, null, { timeout: 30000 });
  for (let i = 0; i < 2; i++) await untilProgramMs(page, await programMs(page) + 0.001);
  await forProgramMs(page, 50);
}

async function press(page, key) {
  await page.keyboard.press(key);
  await handed(page);
}

// The session kept for Resume, once the page's writes asked for so far are done.
const keptNow = async (program) => {
  await new Promise(requestAnimationFrame);
  await window.dosdeckPage.sessions.queue;
  return new Promise((resolve, reject) => {
    const opening = indexedDB.open('dosdeck-sessions', 1);
    opening.onerror = () => reject(opening.error);
    opening.onsuccess = () => {
      const get = opening.result.transaction('unfinished').objectStore('unfinished').get(program);
      get.onsuccess = () => resolve(get.result ?? null);
      get.onerror = () => reject(get.error);
    };
  });
};

// Until the session kept for Resume holds so many presses of p, as the page
// keeps it about a second after the program records it, and a check after
// the last of them.
async function untilKept(page, name, presses, what) {
  const holds = (script) => typeof script === 'string' && (script.match(/^key p$/gm) || []).length === presses
    && /^check /m.test(script.slice(script.lastIndexOf('\nkey p\n')));
  const script = await untilAtFrame(page, keptNow, name, holds);
  assert.ok(holds(script), `${what}; kept: ${script}`);
  return script;
}

// Ends a serpent game: Esc, then, once its end box shows, a key for it.
async function endGame(page) {
  const playing = await screenHash(page);
  await page.keyboard.press('Escape');
  await untilAtFrame(page, canvasHash, null, (shown) => shown !== playing);
  await page.keyboard.press('Space');
  return waitForEnd(page);
}

// Until the message line says so, over the page's loads meanwhile.
async function untilShown(page, words) {
  const message = async () => {
    await new Promise(requestAnimationFrame);
    return document.getElementById('message').textContent;
  };
  const text = await untilAtFrame(page, message, null, (shown) => words.test(shown ?? ''));
  assert.match(text ?? '', words);
}

function kept(page, name) {
  return page.evaluate(keptNow, name);
}

// A serpent game steered once, then paused, until the page has kept it
// with the pause; the paused screen's hash.
async function playAndPause(page) {
  await page.goto(site.origin + '/index.html?program=serpent');
  await waitForFirstFrame(page);
  await press(page, 'ArrowDown');
  await forProgramMs(page, 650);
  await press(page, 'p');
  await untilKept(page, 'serpent', 1, 'the pause is kept');
  return screenHash(page);
}

describe('Resume', () => {
  test('only the programs that take keys and the mouse and write no files offer it', () => {
    assert.deepEqual(PROGRAMS.filter((p) => p.rewinds).map((p) => p.name), ['serpent', 'blockfall', 'tilepair']);
  });

  test('a game reloaded mid-way is offered again and resumes to the screen it was left on', async () => {
    await withPage(async (page) => {
      const paused = await playAndPause(page);
      assert.equal(await page.isVisible('#resume'), false, 'nothing to resume on the first visit');
      await page.reload();
      await waitForFirstFrame(page);
      assert.ok(await page.isVisible('#resume'));
      await clickAndReload(page, '#resume');
      await waitForScreen(page, paused, 'the resumed game shows the paused screen');
      assert.equal(await page.isVisible('#resume'), false);
      // Live again: the snake moves on once the pause ends.
      await press(page, 'p');
      await forProgramMs(page, 800);
      assert.notEqual(await screenHash(page), paused);
      assert.equal(await endGame(page), 'serpent — ended');
      assert.equal(await kept(page, 'serpent'), null, 'a session that ended is not kept');
      await page.reload();
      await waitForFirstFrame(page);
      assert.equal(await page.isVisible('#resume'), false, 'nor offered');
    });
  });

  test('only play withdraws the offer, and the bar keeps its places when it goes', async () => {
    await withPage(async (page) => {
      await playAndPause(page);
      await page.reload();
      await waitForFirstFrame(page);
      const places = () => page.locator('#controls button:visible').evaluateAll((buttons) =>
        Object.fromEntries(buttons.map((button) => [button.id, Math.round(button.getBoundingClientRect().x)])));
      const before = await places();
      assert.ok('resume' in before && 'rewind' in before, JSON.stringify(before));
      // serpent takes no mouse: a move over its screen, and a key it does not take, are not play.
      const box = await page.locator('#canvas').boundingBox();
      await page.mouse.move(box.x + 100, box.y + 100);
      await page.mouse.move(box.x + 101, box.y + 100);
      await press(page, 'Shift');
      assert.ok(await page.isVisible('#resume'), 'still offered');
      await press(page, 'p');
      assert.equal(await page.isVisible('#resume'), false, 'a key the program takes withdraws it');
      const after = await places();
      delete before.resume;
      assert.deepEqual(after, before);
      // tilepair is played with the mouse: there a move is play.
      await page.goto(site.origin + '/index.html?program=tilepair');
      await keepSession(page, 'tilepair', 'live\n');
      await page.reload();
      await waitForFirstFrame(page);
      assert.ok(await page.isVisible('#resume'));
      const tiles = await page.locator('#canvas').boundingBox();
      await page.mouse.move(tiles.x + 100, tiles.y + 100);
      await page.mouse.move(tiles.x + 110, tiles.y + 100);
      await handed(page);
      assert.equal(await page.isVisible('#resume'), false, 'a mouse move in tilepair withdraws it');
    });
  });

  test('a kept session whose checks no longer hold is dropped with a message, and the game starts afresh', async () => {
    await withPage(async (page) => {
      await playAndPause(page);
      const script = await kept(page, 'serpent');
      assert.match(script, /^check [0-9a-f]{64}$/m);
      assert.match(script, /\nlive\n$/);
      await keepSession(page, 'serpent', script.replace(/^check [0-9a-f]{64}$/m, 'check ' + '0'.repeat(64)));
      await page.reload();
      await waitForFirstFrame(page);
      await page.click('#resume');
      // The replay stops at the spoiled check, and the page loads once more, without it.
      await untilShown(page, /session of serpent .* dropped/);
      await waitForFirstFrame(page);
      assert.equal(await page.title(), 'serpent — dosdeck', 'playing afresh');
      assert.equal(await page.isVisible('#resume'), false);
      assert.notEqual(await kept(page, 'serpent'), script.replace(/^check [0-9a-f]{64}$/m, 'check ' + '0'.repeat(64)));
      assert.equal(await endGame(page), 'serpent — ended');
    });
  });
});

describe('a kept session that cannot be played', () => {
  // What the store may hold for a program that is no session: kept by an
  // older page, another program on the same site, or a hand in the console.
  const UNPLAYABLE = [
    { what: 'a number', value: 42, offered: false },
    { what: 'an object', value: { a: 1 }, offered: false },
    { what: 'text that is no session', value: 'this is no session\n', offered: true },
    { what: 'a line the script reader refuses', value: 'key NoSuchKey\nlive\n', offered: true },
  ];
  for (const { what, value, offered } of UNPLAYABLE) {
    test(`${what} is dropped with a message and never offered again`, async () => {
      await withPage(async (page) => {
        await page.goto(site.origin + '/index.html?program=serpent');
        await waitForFirstFrame(page);
        await keepSession(page, 'serpent', value);
        await page.reload();
        await waitForFirstFrame(page);
        if (offered) {
          assert.ok(await page.isVisible('#resume'), 'text is offered until it is tried');
          await page.click('#resume');
        }
        await untilShown(page, /^The kept session of serpent cannot be read as a session, so it was dropped/);
        await waitForFirstFrame(page);
        assert.equal(await page.title(), 'serpent — dosdeck', 'playing afresh');
        assert.equal(await page.isVisible('#resume'), false);
        // Gone from the store: what Resume offers next is the new game, if anything.
        const now = await kept(page, 'serpent');
        assert.ok(now === null || now.startsWith('# dosdeck session recording\n'), JSON.stringify(now));
      });
    });
  }
});

describe('a store that is full', () => {
  test('says that Resume cannot be kept, and the game plays on', async () => {
    // A profile with nothing kept yet, whose store has room for nothing from the start.
    const fresh = await openBrowser();
    const context = await fresh.newContext();
    try {
      const page = await context.newPage();
      const cdp = await context.newCDPSession(page);
      await cdp.send('Storage.overrideQuotaForOrigin', { origin: fresh.origin, quotaSize: 1 });
      await page.goto(fresh.origin + '/index.html?program=serpent');
      await waitForFirstFrame(page);
      await page.keyboard.press('ArrowDown');
      await untilShown(page, /^Resume cannot be kept for this session of serpent: the browser's storage for this site is full\.$/);
      assert.equal(await page.title(), 'serpent — dosdeck', 'still playing');
    } finally {
      await context.close();
      await fresh.close();
    }
  });
});

// The canvas by the SHA-256 of its colour numbers, as DOSDECK_SNAPSHOT_HASH
// gives a native screen: each pixel's colour found in the VGA palette.
const PALETTE_RGB = PALETTE.map((colour) => [1, 3, 5].map((at) => parseInt(colour.slice(at, at + 2), 16)));

function colourHash(page) {
  return page.evaluate(async (palette) => {
    const canvas = document.getElementById('canvas');
    const pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    const index = new Map(palette.map(([r, g, b], i) => [(r << 16) | (g << 8) | b, i]));
    const colours = new Uint8Array(pixels.length / 4);
    for (let i = 0; i < colours.length; i++) colours[i] = index.get((pixels[4 * i] << 16) | (pixels[4 * i + 1] << 8) | pixels[4 * i + 2]) ?? 255;
    const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', colours));
    return [...digest].map((byte) => byte.toString(16).padStart(2, '0')).join('');
  }, PALETTE_RGB);
}

// Every different picture the canvas shows from now on, told apart by a
// sum of its pixels, frame by frame.
function watchCanvas(page) {
  return page.evaluate(() => {
    const canvas = document.getElementById('canvas');
    const context = canvas.getContext('2d');
    window.canvasSeen = [];
    const look = () => {
      const pixels = new Uint32Array(context.getImageData(0, 0, canvas.width, canvas.height).data.buffer);
      let sum = 0;
      for (let i = 0; i < pixels.length; i++) sum = (sum * 31 + pixels[i]) >>> 0;
      if (window.canvasSeen[window.canvasSeen.length - 1] !== sum) window.canvasSeen.push(sum);
      requestAnimationFrame(look);
    };
    look();
  });
}

// The session up to program time `to` (in milliseconds): its lines up to
// there and a wait that ends there, as the core hands a rewind over.
function sessionUpTo(script, to) {
  const target = BigInt(Math.round(to * 1e6));
  const lines = [];
  let at = 0n;
  for (const line of script.split('\n')) {
    const wait = /^wait (\d+)(?:\.(\d+))?$/.exec(line);
    if (!wait) {
      if (line !== 'live' && line !== '') lines.push(line);
      continue;
    }
    const span = BigInt(wait[1]) * 1000000n + BigInt((wait[2] ?? '').padEnd(6, '0'));
    if (at + span > target) break;
    lines.push(line);
    at += span;
  }
  const rest = target - at;
  if (rest > 0n) lines.push(`wait ${rest / 1000000n}.${String(rest % 1000000n).padStart(6, '0')}`);
  return lines.join('\n') + '\n';
}

function nativeHash(script) {
  const file = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'dosdeck-rewound-')), 'session.txt');
  fs.writeFileSync(file, script.replace(/^live\n$/m, ''));
  try {
    return runNative('serpent', { script: file, stdin: null }).hash;
  } finally {
    fs.rmSync(path.dirname(file), { recursive: true, force: true });
  }
}

describe('Rewind', () => {
  test('a paused game keeps copies only as the core asks: one a second of program time at most', async () => {
    await withPage(async (page) => {
      await page.goto(site.origin + '/index.html?program=serpent');
      await waitForFirstFrame(page);
      await press(page, 'p');
      const made = () => page.evaluate(() => window.dosdeckPage.copies.keepMs.length);
      const [early, from] = [await made(), await programMs(page)];
      await forProgramMs(page, 4000);
      const spacing = REWIND.tiers[0].spacingMs;
      const most = Math.floor((await programMs(page) - from) / spacing) + 1;
      assert.ok(await made() - early <= most, `copies kept in four paused seconds: ${await made() - early}, at most ${most}`);
    });
  });

  test('goes back five seconds in place, to the screen a native replay reaches, and the recording and the kept session hold it', async () => {
    await withPage(async (page) => {
      let loads = 0;
      page.on('framenavigated', (frame) => {
        if (frame === page.mainFrame()) loads++;
      });
      await page.goto(site.origin + '/index.html?program=serpent&record=1');
      await waitForFirstFrame(page);
      await page.evaluate(() => { window.rewindMarker = 'the same page'; });
      await untilProgramMs(page, 300);
      await press(page, 'p');
      const pausedEarly = await screenHash(page);
      await forProgramMs(page, 5500);
      await press(page, 'p');
      const pauseEnded = await programMs(page);
      await forProgramMs(page, 1200);
      await press(page, 'p');
      const pausedLate = await screenHash(page);
      assert.notEqual(pausedLate, pausedEarly, 'the snake has moved');
      const session = await untilKept(page, 'serpent', 3, 'the three pauses are kept for Resume');
      await watchCanvas(page);
      const pressedAt = await programMs(page);
      await page.keyboard.press('F9');
      await waitForScreen(page, pausedEarly, 'back in the first pause, before the snake moved on');
      assert.equal(await page.evaluate(() => window.rewindMarker), 'the same page', 'the page was not loaded again');
      assert.equal(loads, 1, 'one load, before the rewind');
      const seen = await page.evaluate(() => window.canvasSeen);
      assert.equal(seen.length, 2, 'the paused screen until the rewound one, nothing between: ' + seen);

      const rewound = await colourHash(page);
      const { target } = await page.evaluate(() => window.dosdeckPage.copies.timings[0]);
      assert.ok(target >= pressedAt - 5000 && target < pressedAt - 5000 + 200 && target < pauseEnded,
        `five seconds before the F9 (at ${pressedAt}), in the first pause: ${target}`);
      assert.equal(nativeHash(sessionUpTo(session, target)), rewound,
        'the session up to five seconds before the F9, replayed natively, ends on the rewound screen');
      const rewoundSession = await untilKept(page, 'serpent', 1, 'the kept session follows the rewound one');
      assert.equal(nativeHash(rewoundSession), rewound, 'Resume would play the rewound session: ' + rewoundSession);

      await press(page, 'p');
      await page.click('#record');  // stop and keep the recording
      assert.equal(await waitForEnd(page), 'serpent — stopped');
      const recording = await recordingOf(page);
      // The first pause and the key after the rewind; the two rewound keys are gone.
      assert.equal((recording.match(/^key p$/gm) || []).length, 2, recording);
      assert.match(recording, /^check [0-9a-f]{64}$/m);
      assert.equal(nativeHash(recording), await page.evaluate(() => window.dosdeckPage.hash), recording);
    });
  });

  // The first copy is kept at the program's first poll.
  test('in the first five seconds goes back in place to the start, and a key typed right after F9 reaches it', async () => {
    await withPage(async (page) => {
      await page.goto(site.origin + '/index.html?program=serpent');
      await waitForFirstFrame(page);
      await page.evaluate(() => { window.rewindMarker = 'the same page'; });
      await press(page, 'ArrowDown');
      await forProgramMs(page, 350);
      await press(page, 'p');
      await page.keyboard.press('F9');
      await page.keyboard.press('p');
      await page.waitForFunction(() => window.dosdeckRewound === 1);
      assert.equal(await page.evaluate(() => window.rewindMarker), 'the same page', 'the page was not loaded again');
      const { target } = await page.evaluate(() => window.dosdeckPage.copies.timings[0]);
      assert.ok(target < 100, 'back to the start: ' + target);
      await handed(page);
      const paused = await screenHash(page);
      await forProgramMs(page, 600);  // four steps of a snake that moved
      assert.equal(await screenHash(page), paused, 'the p typed after F9 paused the rewound game');
    });
  });

  test('twice in a row goes back ten seconds, through a stretch of play, and the recording still replays to the same screen', async () => {
    await withPage(async (page) => {
      await page.goto(site.origin + '/index.html?program=serpent&record=1');
      await waitForFirstFrame(page);
      await untilProgramMs(page, 300);
      await press(page, 'p');
      const pausedEarly = await screenHash(page);
      await forProgramMs(page, 5500);
      await page.keyboard.press('p');
      await press(page, 'ArrowDown');
      await forProgramMs(page, 2000);
      await press(page, 'p');
      await forProgramMs(page, 4000);
      await page.keyboard.press('F9');
      await page.waitForFunction(() => window.dosdeckRewound === 1);
      await page.keyboard.press('F9');
      await waitForScreen(page, pausedEarly, 'back in the first pause, ten seconds before');
      assert.equal(await page.evaluate(() => window.dosdeckRewound), 2, 'two rewinds, both in place');
      const rewound = await colourHash(page);
      await page.click('#record');
      assert.equal(await waitForEnd(page), 'serpent — stopped');
      const recording = await recordingOf(page);
      assert.equal((recording.match(/^key p$/gm) || []).length, 1, recording);
      assert.equal(nativeHash(recording), rewound, recording);
    });
  });

  // A resumed session is played at full speed, and keeps the copies that
  // live play would have left.
  test('right after a Resume goes back five seconds into the resumed session, in place', async () => {
    await withPage(async (page) => {
      // Paused at the start for twenty seconds, then a stretch of play, paused again.
      const session = 'time 12:00:00\nwait 300\nkey p\nwait 20000\nkey p\nwait 1500\nkey p\nwait 1500\nlive\n';
      const liveAt = 23300;
      await page.goto(site.origin + '/index.html');  // the menu, which keeps no session of its own
      await keepSession(page, 'serpent', session);
      await page.goto(site.origin + '/index.html?program=serpent');
      await waitForFirstFrame(page);
      await clickAndReload(page, '#resume');
      await untilProgramMs(page, liveAt);
      await page.evaluate(() => { window.rewindMarker = 'the same page'; });
      const pressedAt = await programMs(page);
      await page.keyboard.press('F9');
      await page.waitForFunction(() => window.dosdeckRewound === 1);
      assert.equal(await page.evaluate(() => window.rewindMarker), 'the same page', 'the page was not loaded again');
      const { target } = await page.evaluate(() => window.dosdeckPage.copies.timings[0]);
      assert.ok(target >= pressedAt - 5000 && target < pressedAt - 5000 + 200,
        `five seconds before the F9 (at ${pressedAt}, ${pressedAt - liveAt} ms after the Resume): ${target}`);
      await forProgramMs(page, 50);
      assert.equal(await colourHash(page), nativeHash(sessionUpTo(session, target)), 'the screen of the first pause');
    });
  });
});

describe('two tabs of one program', () => {
  test("the second neither offers nor overwrites the first one's session, and says so", async () => {
    await withPage(async (first) => {
      await playAndPause(first);
      const script = await kept(first, 'serpent');
      assert.match(script, /^key p$/m);
      const second = await site.context.newPage();
      await second.goto(site.origin + '/index.html?program=serpent');
      await waitForFirstFrame(second);
      await untilShown(second, /^serpent is open in another tab, which keeps its session for Resume; this tab's is not kept\.$/);
      assert.equal(await second.isVisible('#resume'), false);
      await second.keyboard.press('ArrowUp');
      await second.keyboard.press('p');
      await second.close({ runBeforeUnload: true });  // a tab that goes keeps its session at once, when it keeps one
      assert.equal(await kept(first, 'serpent'), script, "the first tab's session is still the one kept");
      await first.bringToFront();
      await first.focus('#canvas');
      await first.keyboard.press('p');
      assert.equal(await endGame(first), 'serpent — ended');
      assert.equal(await kept(first, 'serpent'), null);
    });
  });
});
