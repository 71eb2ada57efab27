// The tape's parts that need no browser: reading a recording into its
// moments, cutting it at a moment, thinning its checks for a link, the
// link's packing and seal, and the watched session's clock. Cuts and thinned
// sessions are held to what the native programs make of them.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { describe, test } from 'node:test';

import { LARGEST_LINK_BYTES, linkFragment, sessionOfFragment } from '../share.js';
import {
  CHECK_SPACING_MS, LARGEST_SESSION_BYTES, clockText, cutAt, failedCheckLine, msToNs, playedText, readTape, thinChecks,
  withMarks,
} from '../tape.js';
import { longSession } from '../tools/long_session.mjs';
import { TapeClock } from '../watch.js';
import { binDir, corpus, nativeHashOf } from './harness.mjs';

const HASH = 'c'.repeat(64);
const header = (program = 'serpent') => `# dosdeck session recording\n# program: ${program}\n`;
const recording = (program, name) => fs.readFileSync(path.join(corpus, program, name + '.txt'), 'utf8');

describe('reading a recording', () => {
  const bad = [
    ['not text', header() + 'wait 1\0\ncheck ' + HASH + '\n', /not a session: it is not text/],
    ['a last line cut in two', header() + 'wait 100\ncheck ' + HASH.slice(0, 20), /cut short: its last line is not whole/],
    ['no end check', header() + 'check ' + HASH + '\nwait 100\nkey Up\n', /cut short: it does not end with a check/],
    ['no program named', 'wait 100\ncheck ' + HASH + '\n', /names no program/],
    ['another program', header('tilepair') + 'check ' + HASH + '\n', /a session of tilepair, not of serpent/],
    ['an unknown command', header() + 'jump 3\n', /line 3: unknown command "jump"/],
    ['a control byte in a command', header() + 'ju\x1bmp\n', /line 3: unknown command "ju\\x1bmp"/],
    ['a wait that is not milliseconds', header() + 'wait 1e3\n', /line 3: wait needs milliseconds/],
    ['a wait too long', header() + 'wait 2147483648\n', /line 3: a wait lasts at most 2147483647 ms/],
    ['a check that is not a hash', header() + 'check ABC\n', /line 3: check needs 64 lower-case hex digits/],
    ['a mouse off the screen', header() + 'mouse 640 10\n', /line 3: mouse position is off the 640x480 screen/],
    ['a click of no button', header() + 'click middle\n', /line 3: expected: click left\|right/],
    ['a snap, which writes a file', header() + 'snap x.bmp\n', /line 3: a recording writes no files/],
    ['live before the end', header() + 'live\ncheck ' + HASH + '\n', /line 3: live must be the script's last line/],
  ];
  for (const [name, text, message] of bad) {
    test(`refuses ${name}`, () => assert.throws(() => readTape(text, 'serpent'), message));
  }

  test('refuses a session larger than the limit', () => {
    assert.throws(() => readTape('#'.repeat(LARGEST_SESSION_BYTES + 1), 'serpent'), /larger than 64 MB/);
  });

  test('gives each check its program time, to the nanosecond, and the session its length', () => {
    const text = header() + 'time 12:00:00\nwait 100\ncheck ' + HASH + '\nwait 31.25\nkey Up\nwait 0.000001\ncheck ' + HASH + '\n';
    const tape = readTape(text, 'serpent');
    assert.deepEqual(tape.checks, [{ line: 5, at: 100e6 }, { line: 9, at: 131250001 }]);
    assert.equal(tape.lengthNs, 131250001);
  });

  test('reads a kept session\'s closing live line as its end, and plays it without', () => {
    const text = header() + 'wait 100\ncheck ' + HASH + '\nlive\n';
    const tape = readTape(text, 'serpent');
    assert.equal(playedText(tape), header() + 'wait 100\ncheck ' + HASH + '\n');
  });

  test('reads where F9 went back from the lines that say so', () => {
    const text = withMarks(header() + 'wait 9000\ncheck ' + HASH + '\n', [1500, 4000.25]);
    assert.match(text, /^# dosdeck session recording\n# program: serpent\n# rewound at 1500 ms\n# rewound at 4000.25 ms\nwait/);
    assert.deepEqual(readTape(text, 'serpent').marks, [1500e6, 4000.25e6]);
  });

  test('every recording of the corpus is read, and names its line of a failed check', () => {
    for (const program of ['serpent', 'blockfall', 'tilepair']) {
      for (const file of fs.readdirSync(path.join(corpus, program)).filter((name) => name.endsWith('.txt'))) {
        const text = fs.readFileSync(path.join(corpus, program, file), 'utf8');
        if (text.startsWith('# dosdeck session recording')) assert.ok(readTape(text, program).checks.length > 0, file);
      }
    }
    assert.equal(failedCheckLine('/session/input.txt:16: the screen differs (' + HASH + ' now)'), 16);
    assert.equal(failedCheckLine('something else'), null);
  });
});

describe('cutting a session at a moment', () => {
  test('keeps what was given before it and waits to it, without the checks after', () => {
    const text = header() + 'wait 100\nkey Up\nwait 50.5\ncheck ' + HASH + '\nwait 200\nkey Down\ncheck ' + HASH + '\n';
    const tape = readTape(text, 'serpent');
    assert.equal(cutAt(tape, msToNs(120)), header() + 'wait 100\nkey Up\nwait 20\n');
    assert.equal(cutAt(tape, msToNs(150.5)), header() + 'wait 100\nkey Up\nwait 50.5\ncheck ' + HASH + '\n');
    assert.equal(cutAt(tape, msToNs(150.500001)), header() + 'wait 100\nkey Up\nwait 50.5\ncheck ' + HASH + '\nwait 0.000001\n');
    assert.equal(cutAt(tape, 0), header());
  });

  test('at each check of a recording, replays natively to the screen that check holds', () => {
    const text = recording('blockfall', 'drops_to_the_top');
    const tape = readTape(text, 'blockfall');
    const rows = text.split('\n');
    for (const check of tape.checks.filter((_, i) => i % 3 === 0)) {
      const hash = rows[check.line - 1].split(' ')[1];
      assert.equal(nativeHashOf('blockfall', cutAt(tape, check.at)), hash, `cut at line ${check.line}`);
    }
  });
});

describe('thinning the checks for a link', () => {
  test('keeps one at least every ten seconds and the last, and still replays natively to the same end', () => {
    const text = longSession('serpent', 3, binDir);
    const tape = readTape(text, 'serpent');
    const thin = readTape(thinChecks(tape), 'serpent');
    assert.ok(thin.checks.length < tape.checks.length / 5, `${thin.checks.length} of ${tape.checks.length}`);
    const times = [0, ...thin.checks.map((check) => check.at)];
    for (let i = 1; i < times.length; i++) assert.ok(times[i] - times[i - 1] <= msToNs(CHECK_SPACING_MS), `gap before ${times[i]}`);
    assert.equal(thin.checks.at(-1).at, tape.lengthNs);
    assert.equal(nativeHashOf('serpent', thinChecks(tape)), nativeHashOf('serpent', text));
  });
});

describe('a link', () => {
  const text = header() + 'wait 100\nkey Up\nwait 1000\ncheck ' + HASH + '\n';

  test('gives back the text it was made of', async () => {
    const fragment = await linkFragment(text);
    assert.match(fragment, /^#session=1\.[A-Za-z0-9_-]{22}\.[A-Za-z0-9_-]+$/);
    assert.equal(await sessionOfFragment(fragment), text);
  });

  test('refuses one that unpacks to more than a session link may hold', async () => {
    const fragment = await linkFragment('#'.repeat(20 * 1024 * 1024));
    assert.ok(fragment.length < LARGEST_LINK_BYTES);
    await assert.rejects(sessionOfFragment(fragment), /unpacks to more than 16 MB/);
  });

  test('refuses one whose data was changed, even into another session that unpacks', async () => {
    const fragment = await linkFragment(text);
    const other = await linkFragment(text.replace('key Up', 'key Down'));
    const swapped = fragment.slice(0, fragment.lastIndexOf('.')) + other.slice(other.lastIndexOf('.'));
    await assert.rejects(sessionOfFragment(swapped), /altered/);
    await assert.rejects(sessionOfFragment(fragment.slice(0, -3)), /damaged or cut short|altered/);
  });
});

describe('the clock of a watched session', () => {
  test('a wait lasts its span over the speed, and for good in a pause', () => {
    const clock = new TapeClock(4);
    assert.equal(clock.realWait(100, 0, () => assert.fail()), 25);
    clock.setSpeed(0.25);
    assert.equal(clock.realWait(100, 0, () => assert.fail()), 400);
    clock.setPaused(true);
    assert.equal(clock.realWait(100, 0, () => assert.fail()), Infinity);
    const still = clock.now();
    assert.equal(clock.now(), still);
  });

  test('on the way to a moment, each wait ends at once with the clock at its end, until the program is there', () => {
    const clock = new TapeClock(1);
    clock.goTo(5000);
    const start = clock.now();
    const answers = [10, 20, 30].map((ms, i) => clock.realWait(ms, 1000 * i, () => assert.fail()));
    assert.ok(answers.every((answer) => answer <= 0), String(answers));
    assert.equal(clock.now(), start + 60);
    let arrived = 0;
    assert.equal(clock.realWait(40, 5000, () => arrived++), 40);
    assert.equal(arrived, 1);
    assert.equal(clock.targetMs, null);
  });

  test('shows program time as minutes and seconds, and hours past an hour', () => {
    const cases = [[0, '0:00.0'], [1250, '0:01.2'], [61999, '1:01.9'], [3600000, '1:00:00'], [7384000, '2:03:04']];
    for (const [ms, text] of cases) assert.equal(clockText(ms), text, String(ms));
  });
});
