// A session as a tape: a recording read into its moments (the program time
// of each line, its checks, where F9 went back), cut at a moment, and thinned
// to the checks a link needs. The text stays an input script that the native
// programs replay as it is; this only reads it, and refuses what is not a
// recording of the program before anything runs.

// The most a session opened in the page may be, as the native programs take.
export const LARGEST_SESSION_BYTES = 64 * 1024 * 1024;
// A shared session keeps a check at least this often, and its last.
export const CHECK_SPACING_MS = 10000;
// The comment line that says where F9 went back to, in program time.
const REWOUND = /^#\s*rewound at (\d+(?:\.\d{1,6})?) ms\s*$/;
const PROGRAM = /^#\s*program:\s*(\S+)\s*$/;
const HASH = /^[0-9a-f]{64}$/;
const MILLIS = /^(\d+)(?:\.(\d{1,6}))?$/;
const TIME_OF_DAY = /^\d\d:\d\d:\d\d(?:\.\d\d)?$/;
const LONGEST_WAIT_MS = 2147483647;
const NS_PER_MS = 1e6;

export class TapeError extends Error {}

// A name from a session, shown as text: control bytes as \xHH, and not too long.
export function shownName(text) {
  const shown = [...text].map((c) => (c < ' ' || (c >= '\x7f' && c <= '\x9f')
    ? '\\x' + c.charCodeAt(0).toString(16).padStart(2, '0') : c)).join('');
  return shown.length > 40 ? shown.slice(0, 40) + '…' : shown;
}

// Program time as the bar shows it: 1:02.5, or 1:02:03 past an hour.
export function clockText(ms) {
  const total = Math.max(0, Math.floor(ms / 100)) / 10;
  const hours = Math.floor(total / 3600);
  const minutes = Math.floor(total / 60) % 60;
  const seconds = (total % 60).toFixed(1).padStart(4, '0');
  return hours > 0 ? `${hours}:${String(minutes).padStart(2, '0')}:${seconds.slice(0, 2)}` : `${minutes}:${seconds}`;
}

function millisToNs(text) {
  const match = MILLIS.exec(text);
  if (!match) return null;
  return Number(match[1]) * NS_PER_MS + Number((match[2] || '').padEnd(6, '0'));
}

// "123.456789": as a script writes a span of nanoseconds.
function nsToMillisText(ns) {
  const whole = Math.floor(ns / NS_PER_MS);
  const fraction = String(ns % NS_PER_MS).padStart(6, '0').replace(/0+$/, '');
  return fraction ? `${whole}.${fraction}` : String(whole);
}

// What each command takes after its name, and what is wrong when it does not.
const COMMANDS = {
  key: (args) => (args.length === 1 ? null : 'expected: key NAME'),
  mouse: (args) => {
    if (args.length !== 2) return 'expected: mouse X Y';
    const [x, y] = args.map(Number);
    if (!args.every((a) => /^\d+$/.test(a))) return 'mouse position must be two whole numbers';
    return x > 639 || y > 479 ? 'mouse position is off the 640x480 screen' : null;
  },
  down: buttonArgs('down'),
  up: buttonArgs('up'),
  click: buttonArgs('click'),
  time: (args) => (args.length === 1 && TIME_OF_DAY.test(args[0]) ? null : 'time must be HH:MM:SS or HH:MM:SS.hh'),
  check: (args) => (args.length === 1 && HASH.test(args[0]) ? null : 'check needs 64 lower-case hex digits'),
  live: (args) => (args.length === 0 ? null : 'expected: live'),
};

function buttonArgs(name) {
  return (args) => (args.length === 1 && (args[0] === 'left' || args[0] === 'right') ? null : `expected: ${name} left|right`);
}

function fail(line, what) {
  throw new TapeError(`line ${line}: ${what}`);
}

// The recording read line by line: for each line its program time (in
// nanoseconds), the checks and the marks, and the session's length. A
// kept session's closing live line is read as its end. Throws TapeError
// for a text that is not a recording of `program`, or one it cannot play;
// an unfinished one (a recording still being made) may end past its last check.
export function readTape(text, program, { unfinished = false } = {}) {
  if (text.length > LARGEST_SESSION_BYTES) throw new TapeError(`it is larger than ${LARGEST_SESSION_BYTES >> 20} MB, the most a session may be`);
  if (text.includes('\0') || text.includes('\ufffd')) throw new TapeError('it is not a session: it is not text');
  const rows = text.split('\n');
  if (rows[rows.length - 1] === '') rows.pop();
  else if (rows.length > 0) throw new TapeError('it is cut short: its last line is not whole');
  const tape = { program: null, lines: [], checks: [], marks: [], lengthNs: 0, live: 0 };
  let at = 0;
  let inHeader = true;
  rows.forEach((row, index) => {
    const number = index + 1;
    const line = row.replace(/^[ \t\r]+/, '').replace(/[ \t\r]+$/, '');
    tape.lines.push({ at, text: row });
    if (line === '') return;
    if (line.startsWith('#')) {
      const named = PROGRAM.exec(line);
      if (named && inHeader && tape.program === null) tape.program = named[1];
      const mark = REWOUND.exec(line);
      if (mark) tape.marks.push(millisToNs(mark[1]));
      return;
    }
    inHeader = false;
    if (tape.live) fail(tape.live, 'live must be the script\'s last line');
    const [command, ...args] = line.split(/[ \t]+/);
    if (command === 'wait') {
      const ns = args.length === 1 ? millisToNs(args[0]) : null;
      if (ns === null) fail(number, 'wait needs milliseconds');
      if (ns > LONGEST_WAIT_MS * NS_PER_MS) fail(number, `a wait lasts at most ${LONGEST_WAIT_MS} ms`);
      at += ns;
      return;
    }
    if (command === 'snap') fail(number, 'a recording writes no files: snap is not played here');
    if (!Object.hasOwn(COMMANDS, command)) fail(number, `unknown command "${shownName(command)}"`);
    const wrong = COMMANDS[command](args);
    if (wrong) fail(number, wrong);
    if (command === 'check') tape.checks.push({ line: number, at });
    if (command === 'live') tape.live = number;
  });
  if (tape.program === null) throw new TapeError('it is not a session recording: it names no program');
  if (tape.program !== program) throw new TapeError(`it is a session of ${shownName(tape.program)}, not of ${program}`);
  const last = tape.checks[tape.checks.length - 1];
  if (!unfinished && (!last || last.at < at)) throw new TapeError('it is cut short: it does not end with a check of its last screen');
  tape.lengthNs = at;
  return tape;
}

// The text the program plays: the tape without its closing live line.
export function playedText(tape) {
  const live = tape.live ? lastCommandIndex(tape) : -1;
  return tape.lines.filter((line, index) => index !== live).map((line) => line.text + '\n').join('');
}

function lastCommandIndex(tape) {
  for (let i = tape.lines.length - 1; i >= 0; i--) {
    const text = tape.lines[i].text.trim();
    if (text !== '' && !text.startsWith('#')) return i;
  }
  return -1;
}

// The session up to program time `atNs` and no further: every line given
// before then, a wait to that moment, and none of the checks of what
// follows. Played with live added, it takes over there.
export function cutAt(tape, atNs) {
  const kept = [];
  const live = tape.live ? lastCommandIndex(tape) : -1;
  for (const [index, line] of tape.lines.entries()) {
    const command = line.text.trim().split(/[ \t]+/)[0];
    if (index === live) break;
    if (command === 'wait') {
      const next = index + 1 < tape.lines.length ? tape.lines[index + 1].at : tape.lengthNs;
      if (next > atNs) {
        if (atNs > line.at) kept.push(`wait ${nsToMillisText(atNs - line.at)}`);
        break;
      }
    }
    if (line.at > atNs) break;
    kept.push(line.text);
  }
  const cut = kept.map((text) => text + '\n').join('');
  const tail = tape.lines.length && tape.lengthNs < atNs ? `wait ${nsToMillisText(atNs - tape.lengthNs)}\n` : '';
  return cut + tail;
}

// The session with only the checks that keep one at least every ten
// seconds where the recording had them that often, and the last.
export function thinChecks(tape) {
  const keep = new Set();
  const { checks } = tape;
  let lastKept = 0;
  checks.forEach((check, i) => {
    const next = checks[i + 1];
    if (!next || next.at - lastKept > CHECK_SPACING_MS * NS_PER_MS) {
      keep.add(check.line);
      lastKept = check.at;
    }
  });
  const all = new Set(checks.map((check) => check.line));
  return tape.lines.filter((line, index) => !all.has(index + 1) || keep.has(index + 1))
    .map((line) => line.text + '\n').join('');
}

// The session with a line saying where F9 went back, after its header.
export function withMarks(text, marksMs) {
  if (!marksMs.length) return text;
  const rows = text.split('\n');
  let at = 0;
  while (at < rows.length && rows[at].startsWith('#')) at++;
  const lines = marksMs.map((ms) => `# rewound at ${nsToMillisText(Math.round(ms * NS_PER_MS))} ms`);
  rows.splice(at, 0, ...lines);
  return rows.join('\n');
}

// The line of a check that found another screen, from the core's message.
export function failedCheckLine(message) {
  const match = /:(\d+): the screen differs/.exec(message);
  return match ? Number(match[1]) : null;
}

export const nsToMs = (ns) => ns / NS_PER_MS;
export const msToNs = (ms) => Math.round(ms * NS_PER_MS);
