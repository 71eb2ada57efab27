// How large the 640x480 screen is drawn in the space the page leaves it.
//
// A whole number of device pixels per screen pixel keeps every pixel the
// same size. Where the largest whole factor would leave much of the space
// empty (below 80 % of what the space could hold), the screen takes all of
// it instead, still sharp (nearest neighbour), with pixels that differ by
// one device pixel. It never shrinks below one device pixel a pixel: lines
// one pixel wide would vanish.

export const SCREEN_WIDTH = 640;
export const SCREEN_HEIGHT = 480;
const WHOLE_FACTOR_ENOUGH = 0.8;

// The space in CSS pixels and the device pixel ratio; the screen's size in
// CSS pixels and in device pixels, and the factor between screen and device.
export function fitScreen(spaceWidth, spaceHeight, ratio) {
  const largest = Math.min((spaceWidth * ratio) / SCREEN_WIDTH, (spaceHeight * ratio) / SCREEN_HEIGHT);
  const whole = Math.floor(largest);
  const factor = Math.max(1, whole >= WHOLE_FACTOR_ENOUGH * largest ? whole : largest);
  const deviceWidth = Math.floor(SCREEN_WIDTH * factor);
  const deviceHeight = Math.floor(SCREEN_HEIGHT * factor);
  return { factor, deviceWidth, deviceHeight, width: deviceWidth / ratio, height: deviceHeight / ratio };
}

// Where a box of this size sits centred in the space at (left, top), on
// whole device pixels so that a whole factor maps every pixel alike; never
// above or left of the space, which scrolls when the box is larger.
export function centreOnDevicePixels(space, size, ratio) {
  const at = (start, free) => Math.max(0, Math.round((start + Math.max(0, free) / 2) * ratio) / ratio - start);
  return { left: at(space.left, space.width - size.width), top: at(space.top, space.height - size.height) };
}
