// The terminal that console programs (and the questions before a graphics
// screen) are shown in: 80x25 in the text screen's colours, its font sized
// to the space it has. The terminal library is loaded only for the programs
// that read or write text.
import { PALETTE } from './shared.js';

const COLUMNS = 80;
const ROWS = 25;
const MEASURED_FONT_SIZE = 16;
// Small enough for the 80 columns to fit a phone 320 px wide.
const SMALLEST_FONT = 5;
const LARGEST_FONT = 32;

// The terminal's names of the text screen's colours, in the screen's order.
const ANSI_ORDER = ['black', 'blue', 'green', 'cyan', 'red', 'magenta', 'yellow', 'white'];

function terminalTheme() {
  const theme = { background: PALETTE[0], foreground: PALETTE[7], cursor: PALETTE[7] };
  for (const [colour, name] of ANSI_ORDER.entries()) {
    theme[name] = PALETTE[colour];
    theme['bright' + name[0].toUpperCase() + name.slice(1)] = PALETTE[colour + 8];
  }
  return theme;
}

function loadStyle(href) {
  return new Promise((resolve, reject) => {
    const link = document.createElement('link');
    link.rel = 'stylesheet';
    link.href = href;
    link.onload = resolve;
    link.onerror = () => reject(new Error('Could not load ' + href));
    document.head.append(link);
  });
}

export async function loadTerminal(container, space) {
  const [{ Terminal }] = await Promise.all([import('./vendor/xterm.mjs'), loadStyle('vendor/xterm.css')]);
  // A steady cursor: a blinking one keeps the page busy while it waits.
  const terminal = new Terminal({
    cols: COLUMNS, rows: ROWS, convertEol: true, cursorBlink: false, theme: terminalTheme(),
    fontSize: MEASURED_FONT_SIZE,
  });
  container.hidden = false;
  terminal.open(container);
  return new TerminalView(terminal, container, space);
}

class TerminalView {
  constructor(terminal, container, space) {
    this.terminal = terminal;
    this.container = container;
    this.space = space;
    const screen = container.querySelector('.xterm-screen').getBoundingClientRect();
    this.cell = { width: screen.width / COLUMNS / MEASURED_FONT_SIZE, height: screen.height / ROWS / MEASURED_FONT_SIZE };
    this.fit();
  }

  fit() {
    if (this.container.hidden || !this.cell.width) return;
    const width = this.space.clientWidth / (COLUMNS * this.cell.width);
    const height = this.space.clientHeight / (ROWS * this.cell.height);
    const size = Math.max(SMALLEST_FONT, Math.min(LARGEST_FONT, Math.floor(Math.min(width, height))));
    if (this.terminal.options.fontSize !== size) this.terminal.options.fontSize = size;
  }

  write(data) {
    this.terminal.write(data);
  }

  focus() {
    this.terminal.focus();
  }

  hide() {
    this.container.hidden = true;
  }
}
