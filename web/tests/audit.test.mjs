// The page audited by axe-core in each of its states, on a desktop and on a
// phone: no rule of it, best practices included, finds anything, nor leaves
// anything for a person to review.
import assert from 'node:assert/strict';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { openBrowser, root, waitForEnd, waitForFirstFrame, waitForOutput } from './harness.mjs';

const AXE = path.join(root, 'web', 'node_modules', 'axe-core', 'axe.min.js');
const DESKTOP = { viewport: { width: 1920, height: 955 } };
const PHONE = { viewport: { width: 320, height: 568 }, deviceScaleFactor: 2, hasTouch: true, isMobile: true };

let site;

before(async () => {
  site = await openBrowser();
});

after(async () => {
  await site?.close();
});

// What axe finds, and what it cannot decide, rule by rule with the elements.
async function audit(page) {
  await page.addScriptTag({ path: AXE });
  const { violations, incomplete } = await page.evaluate(() => window.axe.run(document, { resultTypes: ['violations', 'incomplete'] }));
  const told = (results) => results.map((rule) => `${rule.id}: ${rule.nodes.map((node) => node.target.join(' ')).join(', ')}`);
  return { violations: told(violations), incomplete: told(incomplete) };
}

// Each state: the page's address and what brings it there.
const STATES = [
  ['the index', '', async () => {}],
  ['an unknown program', 'program=nosuch', async (page) => page.waitForSelector('#message:not([hidden])')],
  ['a game', 'program=serpent', waitForFirstFrame],
  ['a game with its help open', 'program=serpent', async (page) => {
    await waitForFirstFrame(page);
    await page.click('#now-playing');
  }],
  ['a console program waiting for a line', 'program=spiralfill', (page) => waitForOutput(page, 'n=?')],
  ['a game that has ended', 'program=serpent', async (page) => {
    await waitForFirstFrame(page);
    await page.click('#stop');
    await waitForEnd(page);
  }],
  ['a demo', 'program=picdial', waitForFirstFrame],
];

for (const [device, options] of [['desktop', DESKTOP], ['phone', PHONE]]) {
  describe(`axe finds nothing on the ${device}`, () => {
    for (const [what, query, reach] of STATES) {
      test(what, () => site.withPageAt(options, query, async (page) => {
        await reach(page);
        assert.deepEqual(await audit(page), { violations: [], incomplete: [] });
      }));
    }
  });
}

test('the screen is named, has a role, and is ringed when the keyboard comes back to it', () =>
  site.withPageAt(DESKTOP, 'program=serpent', async (page) => {
    await waitForFirstFrame(page);
    const ring = () => page.evaluate(() => {
      const style = getComputedStyle(document.getElementById('canvas'));
      return style.outlineStyle === 'none' ? 'none' : `${style.outlineWidth} ${style.outlineStyle}`;
    });
    assert.equal(await page.evaluate(() => document.activeElement.id), 'canvas');
    assert.equal(await ring(), 'none', 'given the keyboard at the start, it is not ringed');
    await page.keyboard.press('Tab');
    await page.keyboard.press('Escape');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'canvas');
    assert.equal(await ring(), '2px solid');
    const screen = page.getByRole('application', { name: "serpent's screen" });
    assert.equal(await screen.evaluate((element) => element.id), 'canvas');
  }));
