// The page for every hand: the keyboard alone reaches the bar and back, and
// Space reaches the console programs; on narrow phones no button is cut off;
// on touch the help names the buttons and opens by a tap; an unknown
// program fetches nothing; the maskable icon keeps to its safe zone.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { keepSession, openBrowser, recordingOf, waitForEnd, waitForFirstFrame, waitForOutput } from './harness.mjs';

const DESKTOP = { viewport: { width: 1920, height: 955 } };
const PHONES = [
  { viewport: { width: 320, height: 568 } },
  { viewport: { width: 360, height: 740 } },
  { viewport: { width: 390, height: 844 } },
  { viewport: { width: 844, height: 390 } },
].map((phone) => ({ ...phone, deviceScaleFactor: 3, hasTouch: true, isMobile: true }));

let site;

before(async () => {
  site = await openBrowser();
});

after(async () => {
  await site?.close();
});

const opened = (contextOptions, query, body) => site.withPageAt(contextOptions, query, body);

// The element that has the keyboard: its id, or the terminal's.
function focused(page) {
  return page.evaluate(() => {
    const element = document.activeElement;
    return document.getElementById('terminal').contains(element) ? 'terminal' : element.id || element.tagName;
  });
}

describe('Space in the terminal', () => {
  test('is a character of a typed answer: tromino reads "3 2 1" as k = 3, x = 2, y = 1', async () => {
    await opened(DESKTOP, 'program=tromino', async (page) => {
      await waitForOutput(page, 'k=?');
      await page.keyboard.type('3 2 1');
      await page.keyboard.press('Enter');
      await waitForOutput(page, 'not more than 7');
      await page.waitForSelector('#canvas:not([hidden])');
    });
  });

  test('is the any key: spiralfill ends on Space', async () => {
    await opened(DESKTOP, 'program=spiralfill', async (page) => {
      await waitForOutput(page, 'n=?');
      await page.keyboard.type('3');
      await page.keyboard.press('Enter');
      await page.waitForTimeout(300);
      await page.keyboard.press('Space');
      assert.equal(await waitForEnd(page, 5000), 'spiralfill — ended');
    });
  });
});

describe('the keyboard alone', () => {
  test('on a game page Tab goes from the screen to the bar and through it, Esc goes back; the program gets none of it', async () => {
    await opened(DESKTOP, 'program=serpent&record=1', async (page) => {
      await waitForFirstFrame(page);
      await page.click('#canvas');
      await page.keyboard.press('p');
      await page.keyboard.press('Tab');
      assert.equal(await focused(page), 'restart');
      await page.keyboard.press('Tab');
      assert.equal(await focused(page), 'stop');
      await page.keyboard.press('Shift+Tab');
      assert.equal(await focused(page), 'restart');
      await page.keyboard.press('Shift+Tab');
      assert.equal(await focused(page), 'now-playing', 'the help is on the way back');
      await page.keyboard.press('Enter');
      assert.equal(await page.getAttribute('#now-playing', 'aria-expanded'), 'true', 'Enter opens the help in full');
      await page.keyboard.press('Escape');
      assert.equal(await focused(page), 'canvas');
      await page.keyboard.press('Shift+Tab');
      assert.equal(await focused(page), 'tape-file', 'Shift+Tab reaches the bar from its end: the tape\'s Open a recording');
      // The walk on to "Stop and keep the recording", pressed by Enter.
      await page.keyboard.press('Escape');
      await page.keyboard.press('Tab');
      const seen = [await focused(page)];
      while (seen[seen.length - 1] !== 'record' && seen.length < 8) {
        await page.keyboard.press('Tab');
        seen.push(await focused(page));
      }
      assert.deepEqual(seen, ['restart', 'stop', 'fullscreen', 'record']);
      await page.keyboard.press('Enter');
      assert.equal(await waitForEnd(page), 'serpent — stopped');
      const keys = (await recordingOf(page)).split('\n').filter((line) => line.startsWith('key '));
      assert.deepEqual(keys, ['key p'], 'the program had only the key played on the screen');
    });
  });

  test('on a console page Tab leaves the terminal for the bar, Esc goes back, Space presses Stop', async () => {
    await opened(DESKTOP, 'program=spiralfill', async (page) => {
      await waitForOutput(page, 'n=?');
      assert.equal(await focused(page), 'terminal');
      await page.keyboard.press('Tab');
      assert.equal(await focused(page), 'restart');
      await page.keyboard.press('Escape');
      assert.equal(await focused(page), 'terminal');
      await page.keyboard.type('4');
      await page.keyboard.press('Enter');
      await page.waitForTimeout(300);
      // Now any key ends spiralfill, and the one that moves to the bar is not its.
      await page.keyboard.press('Tab');
      assert.equal(await focused(page), 'restart');
      await page.waitForTimeout(300);
      assert.equal(await page.title(), 'spiralfill — dosdeck', 'the program had no key');
      await page.keyboard.press('Tab');
      assert.equal(await focused(page), 'stop');
      await page.keyboard.press('Space');
      assert.equal(await waitForEnd(page, 5000), 'spiralfill — stopped');
    });
  });
});

describe('narrow phones', () => {
  for (const phone of PHONES) {
    const { width, height } = phone.viewport;
    for (const program of ['serpent', 'spiralfill']) {
      test(`${program} at ${width}x${height}: every button whole and on the page, Resume and Rewind tappable`, async () => {
        await opened(phone, 'program=' + program, async (page) => {
          await page.waitForSelector('#controls:not([hidden])');
          if (program === 'serpent') {
            await keepSession(page, program, 'live\n');
            await page.reload();
            await page.waitForSelector('#resume:not([hidden])');
          }
          const buttons = await page.locator('#bar button:visible').evaluateAll((all) => all.map((button) => {
            const box = button.getBoundingClientRect();
            const centre = document.elementFromPoint(box.x + box.width / 2, box.y + box.height / 2);
            return { id: button.id, left: box.left, right: box.right, bottom: box.bottom,
              whole: button.id === 'now-playing' || button.scrollWidth <= button.clientWidth, reached: centre === button };
          }));
          const ids = buttons.map((button) => button.id);
          if (program === 'serpent') assert.ok(ids.includes('resume') && ids.includes('rewind'), ids.join(' '));
          for (const button of buttons) {
            assert.ok(button.left >= 0 && button.right <= width && button.bottom <= height, JSON.stringify(button));
            assert.ok(button.whole, `${button.id} is cut off`);
            assert.ok(button.reached, `${button.id} is covered`);
          }
        });
      });
    }
  }
});

describe('help for the hand in use', () => {
  test('with a keyboard it names the keys', async () => {
    await opened(DESKTOP, 'program=serpent', async (page) => {
      assert.match(await page.locator('#now-playing').textContent(), /F9 rewinds/);
    });
  });

  test('a program without keys is named alone, with no dash for help it does not have', async () => {
    for (const context of [DESKTOP, PHONES[1]]) {
      await opened(context, 'program=perfnum', async (page) => {
        const help = page.locator('#now-playing');
        await help.waitFor();
        assert.equal(await help.textContent(), 'perfnum');
      });
    }
  });

  for (const phone of [PHONES[2], PHONES[3]]) {
    const { width, height } = phone.viewport;
    test(`on touch at ${width}x${height} it names the buttons, and a tap shows it whole`, async () => {
      await opened(phone, 'program=tilepair', async (page) => {
        const help = page.locator('#now-playing');
        await help.waitFor();
        const text = await help.textContent();
        assert.match(text, /a tap selects a tile/);
        assert.match(text, /Rewind goes back 5 s/);
        assert.doesNotMatch(text, /F9|click/);
        const cut = () => help.evaluate((element) => element.scrollWidth > element.clientWidth
          || element.getBoundingClientRect().bottom > innerHeight);
        assert.equal(await cut(), true, 'the help is longer than a line');
        await help.tap();
        assert.equal(await cut(), false, 'shown whole');
        await help.tap();
        assert.equal(await cut(), true, 'and folded again');
      });
    });
  }
});

describe('smaller things', () => {
  test('an unknown program is named as such before anything of it is fetched', async () => {
    await opened(DESKTOP, '', async (page) => {
      const asked = [];
      page.on('request', (request) => asked.push(new URL(request.url()).pathname));
      await page.goto(`${site.origin}/index.html?program=nosuch`);
      await page.waitForSelector('#message:not([hidden])');
      await page.waitForTimeout(300);
      assert.match(await page.locator('#message').textContent(), /no program called nosuch/);
      assert.deepEqual(asked.filter((url) => url.startsWith('/programs/')), []);
    });
  });

  test('the maskable icon keeps its artwork inside the circle a mask leaves', async () => {
    await opened(DESKTOP, '', async (page) => {
      const outside = await page.evaluate(async () => {
        const manifest = await (await fetch('manifest.webmanifest')).json();
        const maskable = manifest.icons.filter((icon) => (icon.purpose || 'any').split(' ').includes('maskable'));
        const found = [];
        for (const icon of maskable) {
          const bitmap = await createImageBitmap(await (await fetch(icon.src)).blob());
          const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
          const context = canvas.getContext('2d');
          context.drawImage(bitmap, 0, 0);
          const { data, width, height } = context.getImageData(0, 0, bitmap.width, bitmap.height);
          const background = data.slice(0, 4).join();
          let count = 0;
          for (let y = 0; y < height; ++y) {
            for (let x = 0; x < width; ++x) {
              const pixel = data.slice((y * width + x) * 4, (y * width + x) * 4 + 4).join();
              if (pixel !== background && Math.hypot(x + 0.5 - width / 2, y + 0.5 - height / 2) > 0.4 * width) ++count;
            }
          }
          found.push([icon.src, count]);
        }
        return found;
      });
      assert.ok(outside.length >= 1, 'an icon is declared maskable');
      for (const [icon, count] of outside) assert.equal(count, 0, `${icon}: ${count} pixels outside the safe zone`);
    });
  });
});
