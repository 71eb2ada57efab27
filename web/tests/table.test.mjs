// The one table of programs (programs.tsv) and what is written from it by
// hand: the README's table of programs, ./run's list, the replay corpus, the
// scripted sessions of the index's pictures and the programs that rewind.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { describe, test } from 'node:test';

import { PROGRAMS, binDir, corpusSessions, root } from './harness.mjs';

// The rows of the README's table under "## The programs", its emphasis and code marks taken off.
function readmeRows() {
  const readme = fs.readFileSync(path.join(root, 'README.md'), 'utf8');
  const section = readme.split(/^## /m).find((part) => part.startsWith('The programs'));
  assert.ok(section, 'the README has a section "The programs"');
  const plain = (cell) => cell.trim().replace(/\*\*/g, '').replace(/`/g, '');
  return section.split('\n')
    .filter((line) => line.startsWith('|'))
    .slice(2)
    .map((line) => line.slice(1, -1).split(' | ').map(plain));
}

describe('programs.tsv', () => {
  test("the README's table of programs says what the table says, in its order", () => {
    const rows = readmeRows();
    assert.deepEqual(rows.map((row) => row[0]), PROGRAMS.map((p) => p.name));
    for (const program of PROGRAMS) {
      const row = rows.find((r) => r[0] === program.name);
      assert.deepEqual(row.slice(1), [program.kind, program.what, program.help], program.name);
    }
  });

  test('./run lists the programs of the table and refuses any other', () => {
    const listed = spawnSync(path.join(root, 'run'), [], { input: '\n', encoding: 'utf8' });
    const names = [...listed.stdout.matchAll(/^\s*(\d+)\s+(\S+)\s/gm)].map((m) => m[2]);
    assert.deepEqual(names, PROGRAMS.map((p) => p.name));
    const unknown = spawnSync(path.join(root, 'run'), ['tetris'], { encoding: 'utf8' });
    assert.equal(unknown.status, 2);
    assert.match(unknown.stderr, /no program called 'tetris'/);
  });

  test('every program has sessions in the replay corpus and a scripted session for its picture', () => {
    const replayed = new Set(corpusSessions().map((session) => session.program));
    for (const { name } of PROGRAMS) {
      assert.ok(replayed.has(name), `replays/${name}/`);
      assert.ok(fs.existsSync(path.join(root, 'web', 'shots', name + '.txt')), `web/shots/${name}.txt`);
    }
  });

  test('the keys are named as the input scripts name them', () => {
    // A script with a key the scripts do not know stops the program before it starts.
    const keys = [...new Set(PROGRAMS.flatMap((p) => p.keys))];
    const script = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'dosdeck-keys-')), 'keys.txt');
    fs.writeFileSync(script, keys.map((key) => `key ${key}\n`).join(''));
    const run = spawnSync(path.join(binDir, 'perfnum'), [], {
      env: { ...process.env, DOSDECK_VIDEO: 'headless', DOSDECK_INPUT: script }, encoding: 'utf8' });
    fs.rmSync(path.dirname(script), { recursive: true, force: true });
    assert.equal(run.status, 0, run.stderr);
    assert.ok(keys.length >= 8, keys.join(' '));
  });

  test("the page offers Resume and Rewind for the programs that rewind in the window", () => {
    for (const program of PROGRAMS) {
      const folder = program.kind === 'console' ? path.join('exercises', program.name) : program.name;
      const main = fs.readFileSync(path.join(root, folder, 'main.cpp'), 'utf8');
      assert.equal(/Rewind::Offered/.test(main), program.rewinds, program.name);
    }
  });
});
