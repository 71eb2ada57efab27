// A long session of a game as a recording would hold it, for the tape's
// benchmarks and tests: keys at a player's pace (blockfall: moves and turns,
// no drops, so that a game lasts; serpent: round a square), a check after
// every second and one at the end, their hashes filled in by one native
// replay with DOSDECK_CHECKS=report.
//   node web/tools/long_session.mjs PROGRAM MINUTES BIN_DIR > session.txt
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { commandLine, isSeconds } from './command_line.mjs';

const PLACEHOLDER = '0'.repeat(64);

// The same numbers every run: a session is a fixture.
function random(seed) {
  let state = seed >>> 0;
  return () => {
    state = (Math.imul(state, 1664525) + 1013904223) >>> 0;
    return state / 2 ** 32;
  };
}

// Each block is turned, pushed to the left wall and then so many columns
// right, round the board, so that rows fill evenly and clear.
function blockfallKeys(minutes) {
  const next = random(28);
  const keys = [{ at: 400, name: 'p' }];
  let at = 1000;
  for (let block = 0; at < minutes * 60000 - 2000; block++) {
    const moves = [...Array(Math.floor(next() * 4)).fill('Up'), ...Array(6).fill('Left'), ...Array(block % 11).fill('Right')];
    for (const name of moves) {
      at += 150 + Math.floor(next() * 250);
      keys.push({ at, name });
    }
    at += 9000;
    for (let i = 0; i < 3; i++) keys.push({ at: (at += 200), name: 'Down' });
    // A pause of 25 s a minute: a game played at this pace lasts some 5 minutes.
    if (block % 4 === 3) {
      keys.push({ at: (at += 300), name: 'p' }, { at: (at += 25000), name: 'p' });
    }
  }
  return keys.filter((key) => key.at < minutes * 60000 - 1000);
}

function serpentKeys(minutes) {
  const keys = [];
  const turns = ['Down', 'Left', 'Up', 'Right'];
  for (let step = 15, i = 0; step * 150 < minutes * 60000; step += 15, i++) keys.push({ at: step * 150 + 75, name: turns[i % 4] });
  return keys;
}

const KEYS = { blockfall: blockfallKeys, serpent: serpentKeys };

export function longSession(program, minutes, binDir) {
  const endMs = minutes * 60000;
  const events = KEYS[program](minutes).map((key) => ({ at: key.at, line: `key ${key.name}` }));
  for (let at = 1000; at <= endMs; at += 1000) events.push({ at, line: `check ${PLACEHOLDER}` });
  events.sort((a, b) => a.at - b.at);
  const lines = ['# dosdeck session recording', `# program: ${program}`, 'time 12:00:00.00'];
  let now = 0;
  for (const event of events) {
    if (event.at > now) lines.push(`wait ${event.at - now}`);
    now = event.at;
    lines.push(event.line);
  }
  const text = lines.join('\n') + '\n';
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'dosdeck-long-'));
  const script = path.join(work, 'session.txt');
  fs.writeFileSync(script, text);
  const run = spawnSync(path.resolve(binDir, program), [], {
    cwd: work, encoding: 'utf8', maxBuffer: 1 << 28,
    env: { ...process.env, DOSDECK_VIDEO: 'headless', DOSDECK_INPUT: script, DOSDECK_CHECKS: 'report', DOSDECK_DRIVE_C: path.join(work, 'c') },
  });
  fs.rmSync(work, { recursive: true, force: true });
  const hashes = new Map([...run.stderr.matchAll(/:(\d+): screen ([0-9a-f]{64})/g)].map((m) => [Number(m[1]), m[2]]));
  // A game that ended sooner is the session up to its last check.
  const filled = [];
  for (const [i, line] of text.split('\n').entries()) {
    if (line !== `check ${PLACEHOLDER}`) filled.push(line);
    else if (hashes.has(i + 1)) filled.push(`check ${hashes.get(i + 1)}`);
    else break;
  }
  while (filled.length && !filled[filled.length - 1].startsWith('check')) filled.pop();
  return filled.join('\n') + '\n';
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const args = process.argv.slice(2);
  commandLine('usage: node web/tools/long_session.mjs PROGRAM MINUTES BIN_DIR',
    `Writes a long session of ${Object.keys(KEYS).join(' or ')} as a recording would hold it, its checks\n`
    + 'filled in by the native program in BIN_DIR, to standard output.', args,
    ([program, minutes, binDir, ...more]) => {
      if (!Object.hasOwn(KEYS, program ?? '')) return `long_session.mjs: not a program it plays: '${program ?? ''}'`;
      if (!isSeconds(minutes ?? '')) return `long_session.mjs: not a number of minutes: '${minutes ?? ''}'`;
      if (!binDir || more.length) return 'long_session.mjs: name the folder of the native programs, and nothing after it';
      return null;
    });
  process.stdout.write(longSession(args[0], Number(args[1]), args[2]));
}
