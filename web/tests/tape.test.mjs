// The tape in the page: a shared link plays to the end a native replay
// reaches, a seek shows the screen a native replay cut at that moment ends
// on, a check that fails stops the playback where it says, and a link that
// is damaged, altered or not a session runs nothing.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { PALETTE, REWIND } from '../shared.js';
import { linkFragment } from '../share.js';
import { cutAt, msToNs, readTape, thinChecks } from '../tape.js';
import { longSession } from '../tools/long_session.mjs';
import { binDir, corpus, keepSession, nativeHashOf, openBrowser, openSite, waitForEnd } from './harness.mjs';

let site;

before(async () => {
  site = await openSite();
});

after(async () => {
  await site?.close();
});

const PALETTE_RGB = PALETTE.map((colour) => [1, 3, 5].map((at) => parseInt(colour.slice(at, at + 2), 16)));

// The canvas as colour numbers, by the SHA-256 that DOSDECK_SNAPSHOT_HASH prints.
function screenHash(page) {
  return page.evaluate(async (palette) => {
    const canvas = document.getElementById('canvas');
    const rgba = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    const numbers = new Uint8Array(rgba.length / 4);
    for (let i = 0; i < numbers.length; i++) {
      numbers[i] = palette.findIndex(([r, g, b]) => rgba[4 * i] === r && rgba[4 * i + 1] === g && rgba[4 * i + 2] === b);
    }
    const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', numbers));
    return [...digest].map((byte) => byte.toString(16).padStart(2, '0')).join('');
  }, PALETTE_RGB);
}

async function openLink(page, program, text) {
  await page.goto(`${site.origin}/index.html?program=${program}${await linkFragment(text)}`);
}

const recording = (program, name) => fs.readFileSync(path.join(corpus, program, name + '.txt'), 'utf8');

describe('a shared link', () => {
  test('opened in a fresh profile, plays at 16x to the screen a native replay ends on, its checks holding', async () => {
    const text = recording('blockfall', 'drops_to_the_top');
    const native = nativeHashOf('blockfall', text);
    await site.withPage(async (page) => {
      await openLink(page, 'blockfall', thinChecks(readTape(text, 'blockfall')));
      await page.waitForSelector('#tape-speed:not([hidden])');
      await page.selectOption('#tape-speed', '16');
      assert.equal(await waitForEnd(page), 'done ' + native);
    });
  });

  test('made by Share, opened in a fresh profile, plays to the native end; one too long for a link is offered as a file', async () => {
    const text = recording('blockfall', 'drops_to_the_top');
    const link = await site.withPage(async (page) => {
      await page.goto(`${site.origin}/index.html?program=blockfall`);
      await page.waitForSelector('#tape:not([hidden])');
      await Promise.all([page.waitForNavigation(), page.setInputFiles('#tape-file', { name: 'a.txt', mimeType: 'text/plain', buffer: Buffer.from(text) })]);
      await page.click('#share');
      await page.waitForSelector('#share-link:not([hidden])');
      assert.equal(await page.getAttribute('#share-link', 'download'), null);
      return page.getAttribute('#share-link', 'href');
    });
    assert.ok(link.length < 32 * 1024 && /#session=1\./.test(link), link);
    const fresh = await openSite();
    try {
      await fresh.withPage(async (page) => {
        await page.goto(link.replace(site.origin, fresh.origin));
        await page.selectOption('#tape-speed', '16');
        assert.equal(await waitForEnd(page), 'done ' + nativeHashOf('blockfall', text));
      });
    } finally {
      await fresh.close();
    }
    // Mouse moves all over the screen, which no compression makes short.
    let state = 1;
    const lines = ['# dosdeck session recording', '# program: tilepair'];
    for (let i = 0; i < 12000; i++) {
      state = (Math.imul(state, 1664525) + 1013904223) >>> 0;
      lines.push(`mouse ${state % 640} ${(state >>> 10) % 480}`, `wait ${1 + (state >>> 20) % 30}`);
    }
    lines.push('check ' + 'e'.repeat(64));
    await site.withPage(async (page) => {
      await page.goto(`${site.origin}/index.html?program=tilepair`);
      await page.waitForSelector('#tape:not([hidden])');
      await Promise.all([page.waitForNavigation(), page.setInputFiles('#tape-file', { name: 'b.txt', mimeType: 'text/plain', buffer: Buffer.from(lines.join('\n') + '\n') })]);
      await page.click('#tape-play');
      await page.click('#share');
      await page.waitForSelector('#share-link:not([hidden])');
      assert.match(await page.textContent('#share-link'), /Download the session \(too long for a link: \d+ KB\)/);
      assert.equal(await page.getAttribute('#share-link', 'download'), 'tilepair-session.txt');
    });
  });

  test('a check that finds another screen stops the playback and names its line and moment', async () => {
    const text = recording('serpent', 'pause_and_wall');
    const tape = readTape(text, 'serpent');
    const second = tape.checks[1];
    const rows = text.split('\n');
    rows[second.line - 1] = 'check ' + 'a'.repeat(64);
    await site.withPage(async (page) => {
      await openLink(page, 'serpent', rows.join('\n'));
      await page.selectOption('#tape-speed', '16');
      assert.match(await waitForEnd(page), /ended with status 3/);
      const message = await page.textContent('#message');
      const at = (second.at / 1e6 / 1000).toFixed(1);
      assert.match(message, new RegExp(`check on line ${second.line}, at 0:0${at}`));
    });
  });
});

describe('bad links run nothing and say what is wrong', () => {
  const good = recording('serpent', 'pause_and_wall');
  const cases = [
    ['not laid out as a session', async () => '#session=hello', /not laid out as a shared session/],
    ['damaged characters', async () => (await linkFragment(good)).replace(/\.([^.]*)$/, '.$1!*'), /characters a shared session never has/],
    ['cut short', async () => (await linkFragment(good)).slice(0, -40), /damaged or cut short|does not match its seal/],
    ['altered', async () => {
      const fragment = await linkFragment(good);
      const other = await linkFragment(good.replace('key Down', 'key Up'));
      return fragment.slice(0, fragment.lastIndexOf('.')) + other.slice(other.lastIndexOf('.'));
    }, /altered: its session does not match its seal/],
    ['another program', async () => linkFragment(recording('blockfall', 'drops_to_the_top')), /a session of blockfall, not of serpent/],
    ['longer than the limit', async () => '#session=1.' + 'A'.repeat(22) + '.' + 'A'.repeat(40000), /longer than 32 KB/],
    ['a script error', async () => linkFragment(good.replace('key Down', 'key Down now')), /line \d+: expected: key NAME/],
    ['not a session', async () => linkFragment('wait 100\nkey Esc\n'), /names no program/],
    ['a program with no sessions to watch', async () => linkFragment(good), /perfnum has no sessions to watch/, 'perfnum'],
    ['markup', async () => linkFragment('# program: <img/src=x/onerror=bad=1>\ncheck ' + '0'.repeat(64) + '\n'),
      /a session of <img\/src=x\/onerror=bad=1>, not of serpent/],
  ];
  for (const [name, fragment, message, program = 'serpent'] of cases) {
    test(name, async () => {
      await site.withPage(async (page) => {
        await page.goto(`${site.origin}/index.html?program=${program}${await fragment()}`);
        await page.waitForFunction(() => / — failed: /.test(document.title));
        assert.match(await page.textContent('#message'), message);
        assert.equal(await page.evaluate(() => window.dosdeckPage === undefined && !window.bad
          && document.querySelector('#message *') === null), true);
      });
    });
  }
});

describe('a link pasted over the page of its program', () => {
  test('opens it, as a page loaded afresh', async () => {
    await site.withPage(async (page) => {
      await page.goto(`${site.origin}/index.html?program=serpent`);
      await page.waitForFunction(() => window.dosdeckFirstFrameMs !== undefined);
      await page.goto(`${site.origin}/index.html?program=serpent#session=1.xx.yy`);
      await page.waitForFunction(() => / — failed: /.test(document.title));
      assert.match(await page.textContent('#message'), /This link cannot be played: the link is damaged/);
    });
  });
});

describe('the timeline', () => {
  // Moments at which serpent's screen stands still for a while either
  // side, so that the screen at the moment does not hang on when a frame is shown.
  function stillMoment(tape, fromMs) {
    for (let ms = fromMs; ; ms += 37) {
      const hashes = [-60, 0, 60].map((d) => nativeHashOf('serpent', cutAt(tape, msToNs(ms + d))));
      if (hashes[0] === hashes[1] && hashes[1] === hashes[2]) return { ms, hash: hashes[1] };
    }
  }

  test('seeking ahead and back, paused, shows the screen of a native replay cut at that moment', async () => {
    const text = longSession('serpent', 10, binDir);
    const tape = readTape(text, 'serpent');
    const ahead = stillMoment(tape, 7 * 60000 + 20);
    const back = stillMoment(tape, 2 * 60000 + 50);
    await site.withPage(async (page) => {
      await openLink(page, 'serpent', thinChecks(tape));
      await page.click('#tape-play');
      for (const moment of [ahead, back]) {
        await page.evaluate((ms) => {
          window.dosdeckArrivedAt = undefined;
          const slider = document.getElementById('timeline');
          slider.value = String(ms);
          slider.dispatchEvent(new Event('change'));
        }, moment.ms);
        await page.waitForFunction(() => window.dosdeckArrivedAt !== undefined, null, { timeout: 30000 });
        assert.equal(await screenHash(page), moment.hash, `at ${moment.ms} ms`);
        // Paused, it stays there: ten frames on, the program is where it was.
        const still = await page.evaluate(() => new Promise((resolve) => {
          const at = window.dosdeckPage.tape.positionMs;
          let frames = 10;
          const frame = () => (--frames > 0 ? requestAnimationFrame(frame) : resolve(window.dosdeckPage.tape.positionMs === at));
          requestAnimationFrame(frame);
        }));
        assert.ok(still, 'the program went on in the pause');
      }
    });
  });
});

// Until the watched program is at the moment the timeline went to.
async function seekTo(page, ms) {
  await page.evaluate((to) => {
    window.dosdeckArrivedAt = undefined;
    const slider = document.getElementById('timeline');
    slider.value = String(to);
    slider.dispatchEvent(new Event('change'));
  }, ms);
  await page.waitForFunction(() => window.dosdeckArrivedAt !== undefined, null, { timeout: 30000 });
}

// The key lines given up to a moment, each with its program time.
function keysUpTo(tape, atNs) {
  return tape.lines.filter((line) => line.at <= atNs && /^key /.test(line.text.trim())).map((line) => `${line.at} ${line.text.trim()}`);
}

describe('taking over', () => {
  test('Play from here plays live from the moment shown, and the recording holds the session to it and what follows', async () => {
    const text = longSession('serpent', 1, binDir);
    const tape = readTape(text, 'serpent');
    const atMs = 20000;
    await site.withPage(async (page) => {
      await openLink(page, 'serpent', thinChecks(tape));
      await page.click('#tape-play');
      await seekTo(page, atMs);
      const shown = await page.evaluate(() => window.dosdeckArrivedAt);
      await Promise.all([page.waitForNavigation(), page.click('#tape-take')]);
      await page.waitForFunction(() => window.dosdeckFirstFrameMs !== undefined);
      const recordingText = () => page.evaluate(() => window.dosdeckPage.module.FS.readFile('/session/recording.txt', { encoding: 'utf8' }));
      await page.keyboard.press('ArrowUp');
      const before = keysUpTo(tape, msToNs(shown)).filter((key) => key.endsWith('key Up')).length;
      await page.waitForFunction((count) => window.dosdeckPage.module.FS.readFile('/session/recording.txt', { encoding: 'utf8' })
        .split('\n').filter((line) => line === 'key Up').length > count, before);
      const recorded = readTape(await recordingText(), 'serpent', { unfinished: true });
      assert.deepEqual(keysUpTo(recorded, msToNs(shown)), keysUpTo(tape, msToNs(shown)), 'the keys up to the moment');
      const after = recorded.lines.filter((line) => line.at > msToNs(shown) && line.text === 'key Up');
      assert.equal(after.length >= 1, true, 'the key played live after it');
    });
  });
});

describe('a live session on the timeline', () => {
  test('marks where F9 went back, and a seek watches the session so far from that moment', async () => {
    await site.withPage(async (page) => {
      await page.goto(`${site.origin}/index.html?program=blockfall`);
      await page.waitForFunction(() => window.dosdeckFirstFrameMs !== undefined);
      await page.keyboard.press('p');
      await page.waitForFunction(() => window.dosdeckPage.tape.positionMs > 6500);
      const pressedAt = await page.evaluate(() => window.dosdeckPage.tape.positionMs);
      await page.keyboard.press('F9');
      await page.waitForSelector('#tape-marks .mark');
      // The mark is where the core went back to: the target of the copy it woke.
      const { mark, target } = await page.evaluate(() => ({
        mark: window.dosdeckPage.tape.markMs[0], target: window.dosdeckPage.copiesKept.timings.at(-1).target }));
      assert.equal(mark, target);
      // In whole nanoseconds, as the session's times are: 6513.8 - 5000 is not 1513.8 in floating point.
      assert.ok(msToNs(mark) >= msToNs(pressedAt) - msToNs(REWIND.spanMs), `F9 at ${pressedAt} ms or after went back to ${mark} ms`);
      await page.waitForFunction(() => window.dosdeckPage.tape.positionMs > 3000
        && /check /.test(window.dosdeckPage.module.FS.readFile('/session/recording.txt', { encoding: 'utf8' })));
      await Promise.all([page.waitForNavigation(), page.evaluate(() => {
        const slider = document.getElementById('timeline');
        slider.value = '1000';
        slider.dispatchEvent(new Event('change'));
      })]);
      await page.waitForFunction(() => window.dosdeckArrivedAt !== undefined);
      assert.equal(await page.textContent('#tape-play'), 'Play');
      assert.ok(await page.isVisible('#tape-take'));
      await page.waitForSelector('#tape-marks .mark');
      const watched = await page.evaluate(() => window.dosdeckPage.tape.markMs);
      assert.equal(watched.length, 1);
      assert.ok(Math.abs(watched[0] - mark) < 1e-3, `the watched session's mark ${watched[0]} ms, live ${mark} ms`);
    });
  });

  test('has no mark for an F9 the core could not carry out, with no copy left to go back to', async () => {
    await site.withPage(async (page) => {
      await page.goto(`${site.origin}/index.html?program=blockfall`);
      await page.waitForFunction(() => window.dosdeckFirstFrameMs !== undefined);
      await page.keyboard.press('p');
      await page.waitForFunction(() => window.dosdeckPage.tape.positionMs > 6500);
      // The copies gone, as if let go: the core finds none to wake and says so.
      await page.evaluate(() => window.dosdeckPage.copiesKept.kept.clear());
      await page.keyboard.press('F9');
      await page.waitForFunction(() => window.dosdeckPage.errors.some((line) => /cannot rewind/.test(line)));
      assert.deepEqual(await page.evaluate(() => window.dosdeckPage.tape.markMs), []);
      assert.equal(await page.locator('#tape-marks .mark').count(), 0);
    });
  });
});

describe('a kept session', () => {
  test('Watch it plays the session Resume would play on, to its last check, as a native replay cut there ends', async () => {
    const text = longSession('serpent', 0.25, binDir) .replace(/check [0-9a-f]{64}\n$/, 'wait 500\nkey Up\n') + 'live\n';
    const tape = readTape(text, 'serpent', { unfinished: true });
    const last = tape.checks.at(-1);
    await site.withPage(async (page) => {
      await page.goto(`${site.origin}/index.html`);
      await keepSession(page, 'serpent', text);
      await page.goto(`${site.origin}/index.html?program=serpent`);
      await page.waitForSelector('#tape-watch-kept:not([hidden])');
      await Promise.all([page.waitForNavigation(), page.click('#tape-watch-kept')]);
      await page.selectOption('#tape-speed', '16');
      assert.equal(await waitForEnd(page), 'done ' + nativeHashOf('serpent', cutAt(tape, last.at)));
    });
  });
});

describe('a recording from a file', () => {
  test('chosen, plays to the end a native replay reaches; another program\'s is refused, and nothing runs', async () => {
    const text = recording('tilepair', 'keyboard');
    await site.withPage(async (page) => {
      await page.goto(`${site.origin}/index.html?program=serpent`);
      await page.waitForSelector('#tape:not([hidden])');
      await page.setInputFiles('#tape-file', { name: 'keyboard.txt', mimeType: 'text/plain', buffer: Buffer.from(text) });
      await page.waitForSelector('#message.problem');
      assert.match(await page.textContent('#message'), /keyboard\.txt cannot be played: it is a session of tilepair, not of serpent/);
      await page.goto(`${site.origin}/index.html?program=tilepair`);
      await page.waitForSelector('#tape:not([hidden])');
      await Promise.all([page.waitForNavigation(), page.setInputFiles('#tape-file', { name: 'keyboard.txt', mimeType: 'text/plain', buffer: Buffer.from(text) })]);
      await page.selectOption('#tape-speed', '16');
      assert.equal(await waitForEnd(page), 'done ' + nativeHashOf('tilepair', text));
    });
  });
});

describe('the timeline by keyboard and by touch', () => {
  test('Tab from the screen reaches it through the bar, and End goes to the end', async () => {
    const text = recording('serpent', 'pause_and_wall');
    await site.withPage(async (page) => {
      await openLink(page, 'serpent', text);
      await page.click('#tape-play');
      await page.focus('#canvas');
      for (let i = 0; i < 20 && (await page.evaluate(() => document.activeElement.id)) !== 'timeline'; i++) await page.keyboard.press('Tab');
      assert.equal(await page.evaluate(() => document.activeElement.id), 'timeline');
      await page.evaluate(() => {
        window.dosdeckArrivedAt = undefined;
      });
      await page.keyboard.press('End');
      await page.waitForFunction(() => window.dosdeckArrivedAt !== undefined);
      assert.ok(await page.evaluate(() => window.dosdeckArrivedAt) >= 4700);
    });
  });

  test('on a 320 px phone it fits, and a tap on it goes to that moment', async () => {
    const browser = await openBrowser();
    try {
      const fragment = await linkFragment(recording('serpent', 'pause_and_wall'));
      await browser.withPageAt({ viewport: { width: 320, height: 640 }, hasTouch: true, isMobile: true }, 'program=serpent' + fragment,
        async (page) => {
          await page.tap('#tape-play');
          const box = await page.locator('#timeline').boundingBox();
          assert.ok(box.x >= 0 && box.x + box.width <= 320 && box.width >= 100 && box.height >= 24, JSON.stringify(box));
          await page.evaluate(() => {
            window.dosdeckArrivedAt = undefined;
          });
          await page.touchscreen.tap(box.x + box.width * 0.75, box.y + box.height / 2);
          await page.waitForFunction(() => window.dosdeckArrivedAt !== undefined);
          const at = await page.evaluate(() => window.dosdeckArrivedAt);
          assert.ok(at > 2500 && at < 4600, `went to ${at} ms`);
        });
    } finally {
      await browser.close();
    }
  });
});
