// A standard gamepad plays the program as it does in the window, from the
// same table (gamepad.tsv at the top of the repository, written into the
// page): each control gives the first of its keys that the program has in
// its row of programs.tsv, and for a program played with the mouse the right
// stick moves the pointer and the shoulder buttons click. The keys go where
// the page's own buttons send theirs, so recordings hold them as keys and
// mouse. A held control repeats as a held key does. Browsers tell of no
// presses, only of a pad plugged in, so the pads are read once a frame while
// one is there, and not at all otherwise.
import { SCREEN_HEIGHT, SCREEN_WIDTH } from './shared.js';

// The standard mapping's buttons for each control; the left stick is the d-pad too.
const BUTTONS = {
  up: 12, down: 13, left: 14, right: 15, south: 0, east: 1, west: 2, start: 9, back: 8, rightshoulder: 5, leftshoulder: 4,
};
const STICK = { left: [0, -1], right: [0, 1], up: [1, -1], down: [1, 1] };
const POINTER_AXES = [2, 3];
// Past the first a stick presses its direction, back under the second it lets go.
const STICK_PRESS = 0.5;
const STICK_RELEASE = 0.3;
const POINTER_DEAD_ZONE = 0.2;
const POINTER_PIXELS_PER_SECOND = 420;
// A longer gap (a frame the page did not get) does not fling the pointer.
const LONGEST_POINTER_STEP_MS = 50;
const REPEAT_DELAY_MS = 660;
const REPEAT_INTERVAL_MS = 40;

export function parsePadTable(text) {
  const lines = text.split('\n').filter((line) => line.trim() !== '');
  const header = lines.shift()?.split('\t');
  if (!header || header.join('\t') !== 'control\tgives\tname') throw new Error('gamepad.tsv: the header must be control, gives, name');
  return lines.map((line, i) => {
    const [control, gives, name] = line.split('\t');
    if (!(control in BUTTONS) && control !== 'rightstick') throw new Error(`gamepad.tsv line ${i + 2}: no such control '${control}'`);
    return { control, gives: gives.split(' ').filter(Boolean), name };
  });
}

// What each control gives the program: { key }, { pointer: true } or { click: 'left' | 'right' }.
export function padMap(table, program) {
  const map = new Map();
  for (const { control, gives, name } of table) {
    const mouse = { pointer: { pointer: true }, 'left-click': { click: 'left' }, 'right-click': { click: 'right' } }[gives[0]];
    if (mouse) {
      if (program.mouse) map.set(control, { ...mouse, name });
      continue;
    }
    const key = gives.find((k) => program.keys.includes(k));
    if (key) map.set(control, { key, name });
  }
  return map;
}

// The help for the program's pad: what each control gives, the arrows as one.
export function padHelp(table, program) {
  const map = padMap(table, program);
  const parts = [];
  const arrows = ['up', 'down', 'left', 'right'].filter((control) => map.has(control));
  if (arrows.length) parts.push('the d-pad or the left stick: the arrows');
  for (const [control, action] of map) {
    if (arrows.includes(control)) continue;
    const gives = action.key ?? (action.pointer ? 'moves the mouse' : action.click + ' click');
    parts.push(action.name.replace(/ \(.*\)$/, '') + ': ' + gives);
  }
  return parts.length ? 'Gamepad — ' + parts.join('; ') : '';
}

// The pads plugged in now: getGamepads() leaves an empty place for one unplugged.
export function connectedPads() {
  return [...(navigator.getGamepads ? navigator.getGamepads() : [])].filter((pad) => pad && pad.connected);
}

// Reads the pads while there are any: pressKey(name) gives a key by its
// script name, pointTo(x, y) moves the mouse, click(button, down) presses
// or lets go of a button.
export function attachGamepads(table, program, { pressKey, pointTo, click }) {
  const map = padMap(table, program);
  if (map.size === 0) return;
  const held = new Map();  // control -> when it next repeats, for a key
  const pointer = { x: SCREEN_WIDTH / 2, y: SCREEN_HEIGHT / 2, restX: 0, restY: 0 };
  let last = null;
  let reading = false;

  const set = (control, down, now) => {
    const action = map.get(control);
    if (!action || down === held.has(control)) return;
    if (down) held.set(control, now + REPEAT_DELAY_MS);
    else held.delete(control);
    if (action.key && down) pressKey(action.key);
    if (action.click) click(action.click, down);
  };

  const movePointer = (pad, step) => {
    const lean = POINTER_AXES.map((axis) => {
      const value = Math.max(-1, Math.min(1, pad.axes[axis] ?? 0));
      if (Math.abs(value) < POINTER_DEAD_ZONE) return 0;
      return (value - Math.sign(value) * POINTER_DEAD_ZONE) / (1 - POINTER_DEAD_ZONE);
    });
    if (!lean[0] && !lean[1]) return;
    const seconds = Math.min(step, LONGEST_POINTER_STEP_MS) / 1000;
    const dx = lean[0] * POINTER_PIXELS_PER_SECOND * seconds + pointer.restX;
    const dy = lean[1] * POINTER_PIXELS_PER_SECOND * seconds + pointer.restY;
    pointer.restX = dx - Math.trunc(dx);
    pointer.restY = dy - Math.trunc(dy);
    const x = Math.max(0, Math.min(SCREEN_WIDTH - 1, pointer.x + Math.trunc(dx)));
    const y = Math.max(0, Math.min(SCREEN_HEIGHT - 1, pointer.y + Math.trunc(dy)));
    if (x === pointer.x && y === pointer.y) return;
    pointer.x = x;
    pointer.y = y;
    pointTo(x, y);
  };

  const read = (now) => {
    const pads = connectedPads();
    if (pads.length === 0) {
      for (const control of [...held.keys()]) set(control, false, now);
      reading = false;
      last = null;
      return;
    }
    for (const control of map.keys()) {
      if (control === 'rightstick') continue;
      const down = pads.some((pad) => {
        if (pad.buttons[BUTTONS[control]]?.pressed) return true;
        const stick = STICK[control];
        if (!stick) return false;
        const leaning = (pad.axes[stick[0]] ?? 0) * stick[1];
        return leaning > (held.has(control) ? STICK_RELEASE : STICK_PRESS);
      });
      set(control, down, now);
    }
    for (const [control, next] of held) {
      const action = map.get(control);
      if (!action.key || next > now) continue;
      pressKey(action.key);
      held.set(control, next + REPEAT_INTERVAL_MS > now ? next + REPEAT_INTERVAL_MS : now + REPEAT_INTERVAL_MS);
    }
    if (map.has('rightstick') && last !== null) movePointer(pads[0], now - last);
    last = now;
    requestAnimationFrame(read);
  };

  const start = () => {
    if (reading) return;
    reading = true;
    requestAnimationFrame(read);
  };
  window.addEventListener('gamepadconnected', start);
  if (connectedPads().length > 0) start();
}
