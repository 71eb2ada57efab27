// Every session of replays/ played in the page ends as it is kept beside it:
// the same exit status, final screen, standard output and files on drive
// C:, with every check line of its script holding on the way. Each session
// plays in a browser context of its own, so on an empty drive C:, several
// at once.
//
//   node --test web/tests/     after web/build
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { DONE, DRIVE_C, PROGRAMS, assertEndedAsKept, corpus, corpusSessions, openBrowser, pageUrl, pickFile, sessionEnd,
  waitForEnd } from './harness.mjs';

// The sessions the page cannot play, and why: the one place they are listed.
const CANNOT_PLAY = {
  'bmpview/dos_name': 'it names its picture in DOS form (.\\COLOURS24.BMP); a picture picked on the page '
    + 'is known by its own file name only',
};
const AT_ONCE = Math.min(6, os.availableParallelism());
const SESSION_TIMEOUT_MS = 60000;

let site;

before(async () => {
  site = await openBrowser();
});

after(async () => {
  await site?.close();
});

// A program that asks for a file is given its picture as the page's user
// gives it: picked on the page, which types its name. A name that is no
// file of the session's folder is typed as it is.
function pictureToPick(session) {
  const program = PROGRAMS.find((p) => p.name === session.program);
  if (program.asks !== 'file' || !session.stdin) return null;
  const named = fs.readFileSync(session.stdin, 'utf8').replace(/\n$/, '');
  const picture = path.join(corpus, session.program, named);
  return !named.includes('\n') && fs.existsSync(picture) ? picture : null;
}

async function playInPage(session, script = fs.readFileSync(session.script, 'utf8')) {
  const context = await site.newContext();
  try {
    const page = await context.newPage();
    const picture = pictureToPick(session);
    const stdin = picture || !session.stdin ? null : fs.readFileSync(session.stdin, 'utf8');
    await page.goto(pageUrl(site.origin, session.program, { script, stdin }));
    if (picture) {
      // A file picked before the program is there to read its name is not given to it.
      await page.waitForFunction(() => window.dosdeckPage?.module && !document.getElementById('file-drop').hidden,
        null, { timeout: SESSION_TIMEOUT_MS });
      await page.setInputFiles('#file-pick', picture);
    }
    await waitForEnd(page, SESSION_TIMEOUT_MS);
    return await page.evaluate(sessionEnd, DRIVE_C);
  } finally {
    await context.close();
  }
}

describe('every session of the corpus ends in the page as it is kept', { concurrency: AT_ONCE }, () => {
  for (const session of corpusSessions()) {
    test(session.id, { skip: CANNOT_PLAY[session.id] }, async () => {
      const got = await playInPage(session);
      // The page's terminal gets the control sequences a terminal is sent; the text is the program's.
      assertEndedAsKept(session, got);
    });
  }
});

describe('the page honours check lines as the native build does', () => {
  const session = corpusSessions().find((s) => s.id === 'serpent/six_foods');
  const lines = fs.readFileSync(session.script, 'utf8').split('\n');
  const first = lines.findIndex((line) => line.startsWith('check '));
  const kept = lines[first].slice('check '.length);

  test('a screen that differs from a check line stops the program there, with status 3 and the screen it found', async () => {
    const other = kept.replace(/^./, (digit) => (digit === '0' ? '1' : '0'));
    const script = lines.map((line, i) => (i === first ? 'check ' + other : line)).join('\n');
    const got = await playInPage(session, script);
    assert.equal(got.status, 3, got.errors);
    assert.equal(got.errors, `/session/input.txt:${first + 1}: the screen differs (${kept} now)`);
    assert.equal(got.hash, kept, 'the screen at the check, not a later one');
    assert.equal(got.title, 'serpent — ended with status 3');
  });

  test('a malformed check line stops the program before it starts, with status 2', async () => {
    const script = lines.map((line, i) => (i === first ? 'check ' + kept.slice(1) : line)).join('\n');
    const got = await playInPage(session, script);
    assert.equal(got.status, 2);
    assert.match(got.errors, new RegExp(`/session/input\\.txt:${first + 1}: check needs 64 lower-case hex digits`));
  });
});

test('every session the page cannot play is in the corpus', () => {
  const ids = new Set(corpusSessions().map((s) => s.id));
  for (const id of Object.keys(CANNOT_PLAY)) assert.ok(ids.has(id), id);
});

// The corpus's pictures are picked as soon as the page is there, which may
// be before the program's module has loaded.
test('a picture picked while the program still loads is shown once it has loaded', async () => {
  const context = await site.newContext();
  try {
    const page = await context.newPage();
    let release;
    const held = new Promise((resolve) => { release = resolve; });
    await page.route('**/programs/bmpview.wasm', async (route) => {
      await held;
      await route.continue();
    });
    await page.goto(pageUrl(site.origin, 'bmpview', { script: 'wait 200\nkey e\n' }));
    await page.waitForFunction(() => window.dosdeckPage !== undefined);
    await pickFile(page, path.join(corpus, 'bmpview', 'colours4.bmp'));
    assert.equal(await page.evaluate(() => window.dosdeckPage.module), undefined, 'picked before the module loaded');
    release();
    assert.match(await waitForEnd(page), DONE);
  } finally {
    await context.close();
  }
});
