// How large the 640x480 screen is drawn in the space the page leaves it.
//
// A whole number of device pixels per screen pixel keeps every pixel the
// same size. Where the largest whole factor would leave much of the space
// empty (below 80 % of what the space could hold), the screen takes all of
// it instead, still sharp (nearest neighbour), with pixels that differ by
// one device pixel. It never shrinks below one device pixel a pixel: lines
// one pixel wide would vanish.
//
// The browser lays boxes out on a grid of 1/64 CSS pixel. At a device pixel
// ratio such as 1.25 most whole device pixels fall between its lines, and a
// screen placed there has its edge columns blended with the page; so the
// screen's size and place are whole device pixels on that grid.
import { SCREEN_HEIGHT, SCREEN_WIDTH } from './shared.js';

const WHOLE_FACTOR_ENOUGH = 0.8;
const LAYOUT_UNITS_PER_PX = 64;

// The fewest device pixels that are a whole number of layout units at this
// ratio; lengths and places in multiples of it land on whole device pixels.
export function deviceStep(ratio) {
  for (let step = 1; step <= LAYOUT_UNITS_PER_PX; ++step) {
    const units = (step * LAYOUT_UNITS_PER_PX) / ratio;
    if (Math.abs(units - Math.round(units)) < 1e-6) return step;
  }
  return 1;
}

// The space in CSS pixels and the device pixel ratio; the screen's size in
// CSS pixels and in device pixels, and the factor between screen and device.
export function fitScreen(spaceWidth, spaceHeight, ratio) {
  const largest = Math.min((spaceWidth * ratio) / SCREEN_WIDTH, (spaceHeight * ratio) / SCREEN_HEIGHT);
  const whole = Math.floor(largest);
  const factor = Math.max(1, whole >= WHOLE_FACTOR_ENOUGH * largest ? whole : largest);
  // The 4:3 shape in whole steps: a width of 4 steps goes with a height of 3.
  const step = deviceStep(ratio);
  const shape = SCREEN_WIDTH / 4 === SCREEN_HEIGHT / 3 ? 4 * step : 1;
  const deviceWidth = Number.isInteger(factor) ? SCREEN_WIDTH * factor
    : Math.max(Math.floor((SCREEN_WIDTH * factor) / shape) * shape, Math.ceil(SCREEN_WIDTH / shape) * shape);
  const deviceHeight = (deviceWidth * SCREEN_HEIGHT) / SCREEN_WIDTH;
  return { factor: deviceWidth / SCREEN_WIDTH, deviceWidth, deviceHeight, width: deviceWidth / ratio, height: deviceHeight / ratio };
}

// Where a box of this size sits centred in the space at (left, top), on
// whole device pixels of the layout grid so that every pixel maps alike;
// never above or left of the space, which scrolls when the box is larger.
export function centreOnDevicePixels(space, size, ratio) {
  const step = deviceStep(ratio);
  const at = (start, free) => {
    const device = Math.round(((start + Math.max(0, free) / 2) * ratio) / step) * step;
    return Math.max(0, device / ratio - start);
  };
  return { left: at(space.left, space.width - size.width), top: at(space.top, space.height - size.height) };
}
