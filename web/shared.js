// What the page shares with the platform's C++ side. Written by page_shared
// (platform/hosts/web/page_shared.cpp) from the screen's size, the page's
// events (web_page.h), the key table, the palette and the rewind policy
// (rewind_policy.h); do not edit it by hand:
// ./run-tests fails while it differs, and build/bin/page_shared web/shared.js --write
// writes it again.

export const SCREEN_WIDTH = 640;
export const SCREEN_HEIGHT = 480;

// The input events the page hands the program.
export const EVENT = { key: 1, move: 2, button: 3, quit: 4, namedKey: 5 };
export const MODIFIER = { shift: 1, ctrl: 2, alt: 4, capsLock: 8, numLock: 16 };
export const BUTTON = { left: 0, right: 1 };

// The keys of the key table by their place on the keyboard (KeyboardEvent.code),
// with the names the scripts give them.
export const KEY_NAMES = {
  Escape: 'Esc',
  Digit1: '1',
  Digit2: '2',
  Digit3: '3',
  Digit4: '4',
  Digit5: '5',
  Digit6: '6',
  Digit7: '7',
  Digit8: '8',
  Digit9: '9',
  Digit0: '0',
  Minus: '-',
  Equal: '=',
  Backspace: 'Backspace',
  Tab: 'Tab',
  KeyQ: 'q',
  KeyW: 'w',
  KeyE: 'e',
  KeyR: 'r',
  KeyT: 't',
  KeyY: 'y',
  KeyU: 'u',
  KeyI: 'i',
  KeyO: 'o',
  KeyP: 'p',
  BracketLeft: '[',
  BracketRight: ']',
  Enter: 'Enter',
  KeyA: 'a',
  KeyS: 's',
  KeyD: 'd',
  KeyF: 'f',
  KeyG: 'g',
  KeyH: 'h',
  KeyJ: 'j',
  KeyK: 'k',
  KeyL: 'l',
  Semicolon: ';',
  Quote: '\'',
  Backquote: '`',
  Backslash: '\\',
  KeyZ: 'z',
  KeyX: 'x',
  KeyC: 'c',
  KeyV: 'v',
  KeyB: 'b',
  KeyN: 'n',
  KeyM: 'm',
  Comma: ',',
  Period: '.',
  Slash: '/',
  Space: 'Space',
  F1: 'F1',
  F2: 'F2',
  F3: 'F3',
  F4: 'F4',
  F5: 'F5',
  F6: 'F6',
  F7: 'F7',
  F8: 'F8',
  F9: 'F9',
  F10: 'F10',
  F11: 'F11',
  F12: 'F12',
  Insert: 'Ins',
  Home: 'Home',
  PageUp: 'PgUp',
  Delete: 'Del',
  End: 'End',
  PageDown: 'PgDn',
  ArrowRight: 'Right',
  ArrowLeft: 'Left',
  ArrowDown: 'Down',
  ArrowUp: 'Up',
  NumpadDivide: 'KP/',
  NumpadMultiply: 'KP*',
  NumpadSubtract: 'KP-',
  NumpadAdd: 'KP+',
  NumpadEnter: 'KPEnter',
  Numpad1: 'KP1',
  Numpad2: 'KP2',
  Numpad3: 'KP3',
  Numpad4: 'KP4',
  Numpad5: 'KP5',
  Numpad6: 'KP6',
  Numpad7: 'KP7',
  Numpad8: 'KP8',
  Numpad9: 'KP9',
  Numpad0: 'KP0',
  NumpadDecimal: 'KP.',
};

// What a terminal is sent for each key that types no character.
export const TERMINAL_BYTES = {
  Esc: '\x1b',
  Backspace: '\x7f',
  Tab: '\x09',
  Enter: '\x0d',
  Space: ' ',
  F1: '\x1bOP',
  F2: '\x1bOQ',
  F3: '\x1bOR',
  F4: '\x1bOS',
  F5: '\x1b[15~',
  F6: '\x1b[17~',
  F7: '\x1b[18~',
  F8: '\x1b[19~',
  F9: '\x1b[20~',
  F10: '\x1b[21~',
  F11: '\x1b[23~',
  F12: '\x1b[24~',
  Ins: '\x1b[2~',
  Home: '\x1b[H',
  PgUp: '\x1b[5~',
  Del: '\x1b[3~',
  End: '\x1b[F',
  PgDn: '\x1b[6~',
  Right: '\x1b[C',
  Left: '\x1b[D',
  Down: '\x1b[B',
  Up: '\x1b[A',
};

// The sixteen colours, as the screen shows them.
export const PALETTE = [
  '#000000', '#0000aa', '#00aa00', '#00aaaa',
  '#aa0000', '#aa00aa', '#aa5500', '#aaaaaa',
  '#555555', '#5555ff', '#55ff55', '#55ffff',
  '#ff5555', '#ff55ff', '#ffff55', '#ffffff',
];

// How a game goes back in time: the key, how far one press goes, and how far
// apart the core keeps the copies of each age. The core decides; this is for showing.
export const REWIND = {
  key: 0x4300, keyName: 'F9', spanMs: 5000,
  tiers: [
    { upToAgeMs: 10000, spacingMs: 1000 },
    { upToAgeMs: 120000, spacingMs: 15000 },
    { upToAgeMs: 1800000, spacingMs: 120000 },
    { upToAgeMs: Infinity, spacingMs: 1800000 },
  ],
  quietMs: 50000,
};
