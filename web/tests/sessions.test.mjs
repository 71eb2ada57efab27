// Every program plays its scripted session in the page to the same end as
// the native build run headless: the same screen hash, and for the console
// programs the same text.
//
//   node --test web/tests/     after web/build, with the native programs in
//                              build/bin (or $DOSDECK_BIN_DIR)
import assert from 'node:assert/strict';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { DONE, PROGRAMS, openSite, pageUrl, pictures, runNative, session, waitForEnd,
  withoutControlSequences } from './harness.mjs';

let site;

before(async () => {
  site = await openSite();
});

after(async () => {
  await site?.close();
});

describe('a scripted session ends on the same screen as natively headless', () => {
  for (const { name } of PROGRAMS.filter((p) => p.graphical)) {
    test(name, async () => {
      const given = session(name);
      const native = runNative(name, given, name === 'bmpview' ? 'CELLS12.bmp\n' : undefined);
      const page = await site.context.newPage();
      try {
        await page.goto(pageUrl(site.origin, name, given));
        if (name === 'bmpview') {
          // The user's file, picked on the page, with its name typed for them.
          await page.setInputFiles('#file-pick', path.join(pictures, 'CELLS12.bmp'));
        }
        assert.equal(await waitForEnd(page), 'done ' + native.hash);
      } finally {
        await page.close();
      }
    });
  }
});

describe('a console program writes the same text as natively', () => {
  for (const { name } of PROGRAMS.filter((p) => !p.graphical)) {
    test(name, async () => {
      const given = session(name);
      const native = runNative(name, given);
      const page = await site.context.newPage();
      try {
        await page.goto(pageUrl(site.origin, name, given));
        assert.match(await waitForEnd(page), DONE);
        const written = await page.textContent('#stdout');
        assert.equal(withoutControlSequences(written), native.out);
        if (name === 'segtime') assert.ok(written.includes('\x1b[2J'), 'segtime clears the terminal');
      } finally {
        await page.close();
      }
    });
  }
});
