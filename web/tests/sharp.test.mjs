// The screen is sharp at every device scale: its edges lie on whole device
// pixels, so that no column or row of the screenshot blends the screen's
// colours with the page's.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { PALETTE } from '../shared.js';
import { openBrowser, waitForFirstFrame } from './harness.mjs';

const PAGE_BACKGROUND = '#181818';
const SCALES = [
  [1, { viewport: { width: 1920, height: 955 } }],
  [1.25, { viewport: { width: 1536, height: 730 } }],
  [1.5, { viewport: { width: 1280, height: 720 } }],
  [2, { viewport: { width: 1440, height: 900 } }],
  [3, { viewport: { width: 844, height: 390 }, hasTouch: true, isMobile: true }],
  [3, { viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true }],
  // Narrow phones at scales whose device pixels fall between the layout's lines:
  // where the screen fits the width, and where it is wider and scrolls.
  ...[[1.75, 390, 844], [1.5, 430, 932], [1.75, 844, 390], [1.5, 390, 844], [1.25, 390, 844]]
    .map(([scale, width, height]) => [scale, { viewport: { width, height }, hasTouch: true, isMobile: true }]),
];

let site;

before(async () => {
  site = await openBrowser();
});

after(async () => {
  await site?.close();
});

// The colours of the device pixels along the middle row and the middle
// column of the screen, from a few pixels outside it on each side, that are
// neither the screen's nor the page's.
async function blendedPixels(page) {
  const shot = (await page.screenshot({ scale: 'device' })).toString('base64');
  return page.evaluate(async ({ png, allowed }) => {
    const box = document.getElementById('canvas').getBoundingClientRect();
    const ratio = devicePixelRatio;
    const bytes = Uint8Array.from(atob(png), (c) => c.charCodeAt(0));
    const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/png' }));
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    const context = canvas.getContext('2d');
    context.drawImage(bitmap, 0, 0);
    const colourAt = (x, y) => {
      const [r, g, b] = context.getImageData(x, y, 1, 1).data;
      return '#' + [r, g, b].map((v) => v.toString(16).padStart(2, '0')).join('');
    };
    const left = Math.round(box.left * ratio);
    const right = Math.round(box.right * ratio);
    const top = Math.round(box.top * ratio);
    const bottom = Math.round(box.bottom * ratio);
    const middleX = Math.floor((left + right) / 2);
    const middleY = Math.floor((top + bottom) / 2);
    const odd = [];
    for (let x = Math.max(0, left - 3); x < Math.min(bitmap.width, right + 3); ++x) {
      const colour = colourAt(x, middleY);
      if (!allowed.includes(colour)) odd.push(`${colour} at column ${x} (screen ${left}..${right})`);
    }
    for (let y = Math.max(0, top - 3); y < Math.min(bitmap.height, bottom + 3); ++y) {
      const colour = colourAt(middleX, y);
      if (!allowed.includes(colour)) odd.push(`${colour} at row ${y} (screen ${top}..${bottom})`);
    }
    return odd;
  }, { png: shot, allowed: [...PALETTE, PAGE_BACKGROUND] });
}

describe('the screen is sharp at every scale', () => {
  for (const [scale, options] of SCALES) {
    const { width, height } = options.viewport;
    test(`${width}x${height} at ${scale}`, async () => {
      // The program's first screen, and its colour 0 next to the page's background.
      await site.withPageAt({ ...options, deviceScaleFactor: scale }, 'program=serpent', async (page) => {
        await waitForFirstFrame(page);
        await page.waitForTimeout(200);
        const odd = await blendedPixels(page);
        assert.deepEqual(odd.slice(0, 8), [], `${odd.length} blended pixels`);
      });
    });
  }
});
