// One program played on the page. The program is a module of its own
// (programs/NAME.js and .wasm); the page hands it an object,
// Module.dosdeckPage, that the platform's browser backend calls: frames for
// the canvas, bytes for the terminal, input events, typed standard input,
// drive C:'s files, and the waits that give the browser its thread back
// until the deadline or the next input.
import { Copies, scriptSpanMs } from './copies.js';
import { DriveC } from './drive_c.js';
import { attachGamepads, connectedPads, padHelp, parsePadTable } from './gamepad.js';
import { LineInput } from './line_input.js';
import { ScreenView } from './screen.js';
import { SavedSessions } from './saved_sessions.js';
import { holdsSession } from './share.js';
import { BUTTON, EVENT, KEY_NAMES, MODIFIER, REWIND, SCREEN_HEIGHT, SCREEN_WIDTH, TERMINAL_BYTES } from './shared.js';
import { loadTerminal } from './terminal.js';
import { isTouchDevice, showTouchKeys } from './touch_keys.js';
import { TapeDeck, gatherWatch } from './watch.js';

// The key that moves the focus from the screen to the bar: no program has it.
const FOCUS_KEY = 'Tab';
// The keys of the key table that type no character, which the browser must
// not act on while a program has them; F11 and F12 stay the browser's.
const BROWSER_KEYS = new Set(['F11', 'F12']);
const PROGRAM_KEYS = new Set(Object.keys(KEY_NAMES)
  .filter((code) => KEY_NAMES[code].length > 1 && !BROWSER_KEYS.has(code) && code !== FOCUS_KEY));
const FILES = { input: '/session/input.txt', recording: '/session/recording.txt', run: '/run', driveC: '/drive_c' };
// A tap longer than this on a touch screen is a right click.
const LONG_PRESS_MS = 500;
// Between the press and the release of a tap, as a finger's click takes.
const TAP_RELEASE_MS = 60;
// Stop ends a program at its next poll, as closing the window does; one that
// does not poll meanwhile is halted.
const STOP_GRACE_MS = 1000;
// A session that can be resumed is kept at most this often, within this
// long of a change, and when the page goes.
const KEEP_SESSION_MS = 1000;
// Marks, for the page as loaded next, that it plays the kept session on at
// once, or that the kept session was dropped.
const CONTINUE = 'dosdeck-continue-';
const DROPPED = 'dosdeck-dropped-';
// Why a kept session was dropped, as the page loaded next tells it.
const DROP_REASON = {
  changed: 'no longer plays as it was played (the site has changed since)',
  unreadable: 'cannot be read as a session',
};

const byId = (id) => document.getElementById(id);

function isFocusKey(event) {
  return event.code === FOCUS_KEY && !event.ctrlKey && !event.altKey && !event.metaKey;
}

// The bar's buttons and links that can be pressed now, in their order.
function barControls() {
  return [...byId('bar').querySelectorAll('a[href], button, input, select')]
    .filter((element) => !element.disabled && getComputedStyle(element).visibility === 'visible'
      && element.getClientRects().length > 0);
}

// The bar's first button (after the name and the help), or its last control.
function focusBar(last) {
  const controls = barControls();
  const target = last ? controls[controls.length - 1] : controls.find((element) => element.closest('#controls'));
  (target || controls[0])?.focus();
}

function withoutControlSequences(text) {
  return text.replace(/\x1b\[[0-9;?]*[A-Za-z]/g, '').replace(/\r/g, '');
}

function modifiersOf(event) {
  return (event.shiftKey ? MODIFIER.shift : 0) | (event.ctrlKey ? MODIFIER.ctrl : 0)
    | (event.altKey ? MODIFIER.alt : 0)
    | (event.getModifierState('CapsLock') ? MODIFIER.capsLock : 0)
    | (event.getModifierState('NumLock') ? MODIFIER.numLock : 0);
}

function clamp(value, low, high) {
  return Math.min(high, Math.max(low, value));
}

export function showMessage(text, isProblem) {
  const message = byId('message');
  message.textContent = text;
  message.classList.toggle('problem', !!isProblem);
  message.hidden = false;
}

function addDownload(label, fileName, bytes) {
  const link = document.createElement('a');
  link.className = 'download';
  link.href = URL.createObjectURL(new Blob([bytes]));
  link.download = fileName;
  link.textContent = 'Download ' + label;
  byId('downloads').append(link);
}

// The page as the program's backend sees it.
class Player {
  constructor(program, options, terminal, driveC) {
    this.program = program;
    this.options = options;
    this.terminal = terminal;
    this.driveC = driveC;
    this.view = new ScreenView();
    this.canvas = byId('canvas');
    this.canvas.width = SCREEN_WIDTH;
    this.canvas.height = SCREEN_HEIGHT;
    this.canvas.setAttribute('aria-label', `${program.name}'s screen`);
    this.context = this.canvas.getContext('2d', { alpha: false });
    this.image = this.context.createImageData(SCREEN_WIDTH, SCREEN_HEIGHT);
    this.events = [];
    this.waker = null;
    this.turns = [];
    this.graphicsOpen = false;
    this.graphicsSeen = false;
    this.stopping = false;
    this.halted = false;
    this.done = false;
    this.hash = null;
    this.status = null;
    this.errors = [];
    this.stderrLine = [];
    this.outBytes = [];
    this.decoder = new TextDecoder();
    this.stdin = new LineInput((text) => this.terminal && this.terminal.write(text), () => this.wake());
    this.sessions = new SavedSessions();
    // Saved only once the player is done with the Resume that is on offer.
    this.keepingSession = options.keepsSession && options.saved === null && !options.anotherTab;
    this.keptText = null;
    this.keptStamp = null;
    this.keptAt = -Infinity;
    this.keepTimer = null;
    this.keepProblem = null;
    this.recordingNode = null;
    this.leaving = false;
    this.copiesKept = null;
    // Once the program's module is there, with its files prepared.
    this.loaded = new Promise((resolve) => { this.markLoaded = resolve; });
    this.tape = options.watch || options.keepsSession ? new TapeDeck(this, program, options) : null;
    this.channel = new MessageChannel();
    this.channel.port1.onmessage = () => this.runTurn();
    if (terminal) this.view.onResize.push(() => terminal.fit());
    this.attachInput();
  }

  get running() { return !this.done; }

  // Called by the backend.

  stdout(byte) {
    this.outBytes.push(byte);
    if (this.outBytes.length === 1) queueMicrotask(() => this.flushStdout());
  }

  stderr(byte) {
    if (byte !== 10) {
      this.stderrLine.push(byte);
      return;
    }
    this.stderrText(this.decoder.decode(Uint8Array.from(this.stderrLine)));
    this.stderrLine = [];
  }

  open() {
    this.flushStdout();  // what was written before belongs to the text screen
    this.graphicsOpen = true;
    this.graphicsSeen = true;
    byId('file-drop').hidden = true;
    if (this.terminal) this.terminal.hide();
    this.view.showCanvas();
    // Given the keyboard as the program opens its screen, the screen needs no ring to say so.
    this.canvas.classList.add('quiet');
    this.canvas.addEventListener('blur', () => this.canvas.classList.remove('quiet'), { once: true });
    this.canvas.focus({ preventScroll: true });
  }

  close() {
    this.graphicsOpen = false;
  }

  present(rgba) {
    if (this.tape && this.tape.takesFrame(rgba)) return;
    this.image.data.set(rgba);
    this.context.putImageData(this.image, 0, 0);
    if (this.copiesKept) this.copiesKept.shown();
    if (window.dosdeckFirstFrameMs === undefined) window.dosdeckFirstFrameMs = performance.now();
  }

  showPointer(shown) {
    this.canvas.style.cursor = shown ? 'default' : 'none';
  }

  nextEvent() {
    return this.events.shift();
  }

  now() {
    return this.tape ? this.tape.now() : performance.now();
  }

  readStdin(max) {
    return this.stdin.take(max);
  }

  setRaw(raw) {
    this.stdin.setRaw(raw);
  }

  sleep(milliseconds, wakeUp) {
    if (this.halted) return;  // never woken: the program has been stopped where it waited
    if (this.options.keepsSession) this.keepIfChanged();
    // A watched session's clock runs at its own speed, and stands still in a pause.
    if (this.tape) milliseconds = this.tape.realWait(milliseconds, wakeUp);
    if (milliseconds < 0) return;
    let timer = null;
    const fire = () => {
      if (this.waker !== fire) return;
      this.waker = null;
      clearTimeout(timer);
      wakeUp();
    };
    this.waker = fire;
    if (milliseconds <= 0) {
      // A message comes back at once; a timer would wait 4 ms at least.
      this.turns.push(fire);
      this.channel.port2.postMessage(0);
    } else if (milliseconds !== Infinity) {
      timer = setTimeout(fire, milliseconds);
    }
  }

  holdsFile(path) {
    return this.driveC.holds(path);
  }

  // The program's open() of a file on drive C:, which waits for the other tabs.
  openFile(path, flags, mode) {
    return this.driveC.openFile(path, flags, mode);
  }

  // The program's rename() or removal of a name on drive C:, under the same lock.
  changeFile(operation, paths) {
    return this.driveC.changeFile(operation, paths);
  }

  // The copies of a program that rewinds (copies.js), which the core asks
  // the page to keep and to wake.
  get copies() {
    this.copiesKept ||= new Copies(this.module.dosdeckMachine);
    return this.copiesKept;
  }

  keepCopy(id, wakeUp) {
    this.copies.keep(id, wakeUp);
  }

  wakeCopy(id, input) {
    const waking = this.copies.wake(id, input, (what) => this.failed(what));
    if (waking && this.tape) this.tape.rewound(scriptSpanMs(input));
    return waking;
  }

  dropCopy(id) {
    this.copies.drop(id);
  }

  handedInput() {
    return this.copies.handedInput;
  }

  takeHandedInput() {
    return this.copies.takeHanded();
  }

  // A session to play afresh, which the core asks for only of a host that
  // keeps no copies: the program starts on it in the page loaded again.
  startOver(script) {
    this.halted = true;
    this.waker = null;
    this.leaveFor(script);
  }

  // The page's own side.

  // Loads the page again, to play the script on at once, or afresh without one.
  async leaveFor(script) {
    this.leaving = true;
    clearTimeout(this.keepTimer);
    try {
      if (script === null) {
        if (!this.options.anotherTab) await this.sessions.drop(this.program.name);
      } else {
        await this.sessions.save(this.program.name, script);
        sessionStorage.setItem(CONTINUE + this.program.name, '1');
      }
    } catch (error) {
      showMessage('The session could not be kept: ' + error.message, true);
      return;
    }
    location.reload();
  }

  keepSession() {
    window.addEventListener('pagehide', () => this.keepNow(true));
  }

  // At each of the program's waits: whatever it recorded since is kept
  // within a second. A paused game records nothing for minutes, and then
  // the page does nothing for it either.
  keepIfChanged() {
    if (this.keepTimer !== null || !this.keepingSession || this.leaving) return;
    const stamp = this.recordingStamp();
    if (stamp === null || stamp === this.keptStamp) return;
    const wait = Math.max(0, this.keptAt + KEEP_SESSION_MS - performance.now());
    this.keepTimer = setTimeout(() => {
      this.keepTimer = null;
      this.keepNow(false);
    }, wait);
  }

  // The recording file's size and time of change, null before it is there.
  recordingStamp() {
    const FS = this.module && this.module.FS;
    if (!FS) return null;
    // The recorder writes the one file from start to end: looked up once it is there.
    this.recordingNode ||= FS.analyzePath(FILES.recording).object;
    if (!this.recordingNode) return null;
    const { size, mtime } = this.recordingNode.node_ops.getattr(this.recordingNode);
    return size + ' ' + mtime.getTime();
  }

  // The recording so far, as a script that plays on live; unless the page
  // is going, only when the file has changed since it was last read.
  keepNow(evenIfUnchanged) {
    if (!this.keepingSession || this.done || this.leaving) return;
    const stamp = this.recordingStamp();
    if (stamp === null || (!evenIfUnchanged && stamp === this.keptStamp)) return;
    this.keptStamp = stamp;
    this.keptAt = performance.now();
    const text = this.module.FS.readFile(FILES.recording, { encoding: 'utf8' });
    if (text === this.keptText) return;
    this.keptText = text;
    this.sessions.save(this.program.name, text + 'live\n').catch((error) => this.keepFailed(error));
  }

  // Told once: the session goes on, but a reload would lose it.
  keepFailed(error) {
    if (this.keepProblem) return;
    this.keepProblem = error;
    const why = error && error.name === 'QuotaExceededError' ? "the browser's storage for this site is full" : String(error);
    showMessage(`Resume cannot be kept for this session of ${this.program.name}: ${why}.`, true);
  }

  // Playing on afresh gives up the session that Resume would have played.
  // The button keeps its place, so that nothing moves under the pointer.
  withdrawResume() {
    this.keepingSession = !this.options.anotherTab;
    byId('resume').classList.add('withdrawn');
  }

  // Whether an event is play, which gives up the offer of Resume: a key the
  // program takes, a click, a mouse move where the program uses the mouse.
  isPlay(kind, code) {
    if (kind === EVENT.key) return Object.hasOwn(KEY_NAMES, code);
    if (kind === EVENT.move) return this.program.mouse;
    return kind === EVENT.namedKey || kind === EVENT.button;
  }

  wake() {
    if (this.waker) this.waker();
  }

  runTurn() {
    const turn = this.turns.shift();
    if (turn) turn();
  }

  push(kind, numbers, code) {
    if (!this.running || this.stopping) return;
    if (this.options.keepsSession && !this.keepingSession && this.isPlay(kind, code)) this.withdrawResume();
    this.events.push({ numbers: [kind, ...numbers], code: code || '' });
    this.wake();
  }

  // An on-screen key, by its script name.
  pressKey(name) {
    if (this.graphicsOpen) this.push(EVENT.namedKey, [0, 0, 0], name);
    else this.stdin.typed(TERMINAL_BYTES[name] || name);
  }

  stop() {
    if (!this.running || this.stopping) return;
    if (!this.graphicsOpen) {
      this.halt();
      return;
    }
    this.push(EVENT.quit, [0, 0, 0]);
    this.stopping = true;
    setTimeout(() => this.halt(), STOP_GRACE_MS);
  }

  // Ends the program where it waits, as an interrupt would: no input is
  // invented for it, and what it has not closed on drive C: stays as it was.
  halt() {
    if (this.done) return;
    this.stopping = true;
    this.halted = true;
    this.waker = null;
    this.finish({ stopped: true, keepOpenFiles: false });
  }

  flushStdout() {
    if (!this.outBytes.length) return;
    const bytes = Uint8Array.from(this.outBytes);
    this.outBytes = [];
    const text = this.decoder.decode(bytes, { stream: true });
    if (this.terminal) this.terminal.write(bytes);
    if (this.graphicsSeen || !this.terminal) this.view.addText(withoutControlSequences(text));
    byId('stdout').textContent += text;
  }

  stderrText(line) {
    const hash = /^screen sha256 ([0-9a-f]{64})$/.exec(line);
    if (hash) {
      this.hash = hash[1];
      return;
    }
    this.errors.push(line);
    if (this.terminal) this.terminal.write('\x1b[91m' + line + '\x1b[0m\r\n');
    if (this.graphicsSeen || !this.terminal) this.view.addText(line + '\n', true);
  }

  finished(status) {
    if (this.done) return;
    if (this.outBytes.length) this.flushStdout();
    if (this.stderrLine.length) this.stderr(10);
    this.finish({ status, stopped: this.stopping, keepOpenFiles: true });
  }

  failed(what) {
    if (this.done) return;
    this.done = true;
    this.tell(`${this.program.name} — failed: ${what}`, true);
  }

  async finish({ status, stopped, keepOpenFiles }) {
    this.done = true;
    if (this.options.keepsSession) this.sessionEnded(status, stopped);
    if (!stopped) this.status = status;
    byId('stop').disabled = true;
    await this.driveC.settle(keepOpenFiles);
    const name = this.program.name;
    const problem = !stopped && status !== 0;
    const words = stopped ? `${name} — stopped` : `${name} — ended` + (status !== 0 ? ` with status ${status}` : '');
    this.tell(problem && this.errors.length ? words + ':\n' + this.errors.join('\n') : words, problem, words);
    if (this.tape) this.tape.ended(status, this.errors);
    // A script played to its end is told by the hash of the screen it ended on.
    if (this.options.script !== undefined && !stopped && status === 0 && this.hash) document.title = 'done ' + this.hash;
    if (this.graphicsSeen) this.view.showTextOver();
    this.offerDownloads();
  }

  // A session that ended is not resumed. One whose replay found another
  // screen than the one it recorded, or a line it could not read, is
  // dropped, and the program starts afresh.
  sessionEnded(status, stopped) {
    clearTimeout(this.keepTimer);
    byId('rewind').hidden = true;
    byId('resume').hidden = true;
    if (this.leaving) return;
    if (this.options.resume !== undefined && !stopped && (status === 3 || this.scriptFailed())) {
      sessionStorage.setItem(DROPPED + this.program.name, status === 3 ? DROP_REASON.changed : DROP_REASON.unreadable);
      this.leaveFor(null);
      return;
    }
    if (this.keepingSession) this.sessions.drop(this.program.name).catch(() => {});
  }

  // Whether the program stopped at a line of its input script it could not take.
  scriptFailed() {
    return this.errors.some((line) => line.includes(FILES.input + ':'));
  }

  // The message line and the title.
  tell(text, isProblem, title) {
    const storage = this.driveC.problem ? '\nDrive C: ' + this.driveC.problem : '';
    showMessage(text + storage, isProblem);
    document.title = title || text;
  }

  offerDownloads() {
    for (const [path, bytes] of this.driveC.written) {
      const name = path.slice(path.lastIndexOf('/') + 1);
      addDownload(name, name, bytes);
    }
    const FS = this.module && this.module.FS;
    if (this.options.record && FS && FS.analyzePath(FILES.recording).exists)
      addDownload('the recording', this.program.name + '-session.txt', FS.readFile(FILES.recording));
  }

  attachInput() {
    if (this.terminal) {
      this.terminal.terminal.onData((data) => this.stdin.typed(data));
      this.terminal.terminal.attachCustomKeyEventHandler((event) => this.terminalKey(event));
    }
    document.addEventListener('keydown', (event) => this.keyDown(event));
    this.attachPointer();
  }

  // A key in the terminal: whether the terminal takes it. A key that types a
  // character (Space too) must reach the terminal as typed; the others the
  // browser must not act on.
  terminalKey(event) {
    if (isFocusKey(event)) {
      if (event.type === 'keydown') {
        event.preventDefault();
        focusBar(event.shiftKey);
      }
      return false;
    }
    if (event.type === 'keydown' && PROGRAM_KEYS.has(event.code) && event.key.length !== 1) event.preventDefault();
    return true;
  }

  // Where the keyboard works the page: the screen or the terminal.
  focusScreen() {
    if (this.graphicsOpen || (this.graphicsSeen && !this.terminal)) this.canvas.focus({ preventScroll: true });
    else if (this.terminal) this.terminal.focus();
  }

  // The bar's keys: the focus key leaves the screen for the bar, and Esc on
  // the bar goes back; Enter and Space press the bar's button, as anywhere.
  barKey(event) {
    // In full screen the bar is not shown: the focus key stays, and no program has it.
    if (document.fullscreenElement && isFocusKey(event)) {
      event.preventDefault();
      return true;
    }
    const onBar = byId('bar').contains(event.target);
    if (onBar && event.code === 'Escape') {
      event.preventDefault();
      this.focusScreen();
      return true;
    }
    if (!onBar && isFocusKey(event) && !byId('terminal').contains(event.target)) {
      event.preventDefault();
      focusBar(event.shiftKey);
      return true;
    }
    return onBar;
  }

  keyDown(event) {
    if (event.altKey && (event.code === 'Enter' || event.code === 'NumpadEnter') && !event.repeat) {
      event.preventDefault();
      this.view.toggleFullscreen();
      return;
    }
    if (this.barKey(event)) return;
    if (!this.graphicsOpen || !this.running) return;
    if (event.target instanceof HTMLInputElement || byId('terminal').contains(event.target)) return;
    const plain = !event.ctrlKey && !event.metaKey;
    if (PROGRAM_KEYS.has(event.code) || event.altKey || (plain && event.key.length === 1)) event.preventDefault();
    const letter = /^[a-zA-Z]$/.test(event.key) ? event.key.charCodeAt(0) : 0;
    this.push(EVENT.key, [modifiersOf(event), letter, 0], event.code);
  }

  // A mouse works as a mouse; on a touch screen a tap is a left click and a
  // long press a right click. A button let go is the program's only when it
  // was pressed on the screen.
  attachPointer() {
    const held = new Set();
    const buttonOf = (event) => (event.button === 0 ? BUTTON.left : BUTTON.right);
    this.canvas.addEventListener('mousemove', (event) => this.pointerAt(event));
    this.canvas.addEventListener('mousedown', (event) => {
      if (event.button !== 0 && event.button !== 2) return;
      event.preventDefault();
      this.canvas.focus({ preventScroll: true });
      held.add(event.button);
      this.pointerAt(event);
      this.push(EVENT.button, [buttonOf(event), 1, 0]);
    });
    window.addEventListener('mouseup', (event) => {
      if (held.delete(event.button) && this.graphicsOpen) this.push(EVENT.button, [buttonOf(event), 0, 0]);
    });
    this.canvas.addEventListener('contextmenu', (event) => event.preventDefault());
    this.attachTouch();
  }

  attachTouch() {
    let touch = null;
    // Cancelled, a touch gives no mouse events of its own as well.
    this.canvas.addEventListener('pointerdown', (event) => {
      if (event.pointerType !== 'touch') return;
      event.preventDefault();
      if (touch) return;
      const at = { clientX: event.clientX, clientY: event.clientY };
      touch = { id: event.pointerId, right: false };
      touch.timer = setTimeout(() => {
        touch.right = true;
        this.pointerAt(at);
        this.push(EVENT.button, [BUTTON.right, 1, 0]);
      }, LONG_PRESS_MS);
    });
    const ended = (event, cancelled) => {
      if (!touch || event.pointerId !== touch.id) return;
      clearTimeout(touch.timer);
      if (touch.right) this.push(EVENT.button, [BUTTON.right, 0, 0]);
      else if (!cancelled) this.tap(event);
      touch = null;
    };
    window.addEventListener('pointerup', (event) => ended(event, false));
    window.addEventListener('pointercancel', (event) => ended(event, true));
  }

  tap(at) {
    this.pointerAt(at);
    this.push(EVENT.button, [BUTTON.left, 1, 0]);
    setTimeout(() => this.push(EVENT.button, [BUTTON.left, 0, 0]), TAP_RELEASE_MS);
  }

  pointerAt(event) {
    if (!this.graphicsOpen) return;
    const box = this.canvas.getBoundingClientRect();
    const x = Math.floor((event.clientX - box.left) * SCREEN_WIDTH / box.width);
    const y = Math.floor((event.clientY - box.top) * SCREEN_HEIGHT / box.height);
    this.push(EVENT.move, [clamp(x, 0, SCREEN_WIDTH - 1), clamp(y, 0, SCREEN_HEIGHT - 1), 0]);
  }
}

async function fetchText(url, what) {
  let response;
  try {
    response = await fetch(url);
  } catch (error) {
    throw new Error('Could not fetch ' + what + ' from ' + url + ': ' + error.message);
  }
  if (!response.ok) throw new Error('Could not fetch ' + what + ' from ' + url + ': ' + response.status + ' ' + response.statusText);
  return response.text();
}

async function fetchBytes(url) {
  const response = await fetch(url);
  if (!response.ok) throw new Error('Could not fetch ' + url + ': ' + response.status + ' ' + response.statusText);
  return new Uint8Array(await response.arrayBuffer());
}

function loadScript(src) {
  return new Promise((resolve, reject) => {
    const script = document.createElement('script');
    script.src = src;
    script.onload = resolve;
    script.onerror = () => reject(new Error('Could not load ' + src));
    document.head.append(script);
  });
}

// Everything the session needs before its program starts: the script,
// standard input, the pictures, the settings.
async function gather(program, params) {
  const options = { record: params.get('record') === '1' };
  if (params.get('input')) options.script = await fetchText(params.get('input'), 'the input script');
  if (params.get('stdin')) options.stdin = await fetchText(params.get('stdin'), 'the standard input');
  if (params.get('time')) {
    if (!/^\d\d:\d\d:\d\d$/.test(params.get('time'))) throw new Error('time must be HH:MM:SS, not ' + params.get('time'));
    options.time = params.get('time');
  }
  if (options.record && options.script) throw new Error('a session played from a script cannot be recorded');
  options.pictures = {};
  await Promise.all(program.pictures.map(async (name) => {
    options.pictures[name] = await fetchBytes('pictures/' + name);
  }));
  options.realSpeed = params.get('speed') === 'real';
  await gatherWatch(program, params, options);
  options.keepsSession = program.rewinds && options.script === undefined;
  if (options.keepsSession) await gatherSession(program, options);
  return options;
}

// How long a page loaded again waits for the one before it to let go of its session.
const SESSION_HANDOVER_MS = 500;

// Whether this tab is the one that keeps the program's session, for as long
// as it is open: one tab of a program at a time, so that two do not write
// over each other's. A browser without locks has every tab keep it.
function holdSession(name) {
  if (!navigator.locks) return Promise.resolve(true);
  const waiting = new AbortController();
  setTimeout(() => waiting.abort(), SESSION_HANDOVER_MS);
  return new Promise((resolve) => {
    navigator.locks.request('dosdeck-session-' + name, { signal: waiting.signal }, () => {
      resolve(true);
      return new Promise(() => {});  // held until the page goes
    }).catch(() => resolve(false));
  });
}

// The session kept from before, played on at once after a rewind or a
// Resume, else offered; and whether the last one was dropped.
async function gatherSession(program, options) {
  options.saved = null;
  options.anotherTab = !(await holdSession(program.name));
  if (options.anotherTab) return;
  try {
    options.saved = await new SavedSessions().load(program.name);
  } catch (error) {
    options.sessionProblem = error.message;
  }
  const continuing = sessionStorage.getItem(CONTINUE + program.name) !== null;
  sessionStorage.removeItem(CONTINUE + program.name);
  options.dropped = sessionStorage.getItem(DROPPED + program.name);
  sessionStorage.removeItem(DROPPED + program.name);
  // Only text is a session: anything else in the store is no one's to play.
  if (options.saved !== null && typeof options.saved !== 'string') {
    options.saved = null;
    options.dropped = DROP_REASON.unreadable;
    await new SavedSessions().drop(program.name).catch(() => {});
  }
  if (continuing && options.saved !== null) {
    options.resume = options.saved;
    options.saved = null;
  }
}

function prepareFiles(module, player, options) {
  const { FS, ENV } = module;
  FS.mkdir('/session');
  FS.mkdir(FILES.run);
  for (const [name, bytes] of Object.entries(options.pictures)) FS.writeFile(FILES.run + '/' + name, bytes);
  FS.chdir(FILES.run);
  ENV.DOSDECK_SNAPSHOT_HASH = '1';
  ENV.DOSDECK_DRIVE_C = FILES.driveC;
  ENV.DOSDECK_VIDEO = options.script !== undefined && !options.realSpeed ? 'headless' : 'window';
  if (options.script !== undefined) {
    FS.writeFile(FILES.input, options.script);
    ENV.DOSDECK_INPUT = FILES.input;
  } else if (options.resume !== undefined) {
    FS.writeFile(FILES.input, options.resume);
    ENV.DOSDECK_INPUT = FILES.input;
  }
  if (options.time) ENV.DOSDECK_TIME = options.time;
  // A session that can be resumed or rewound is recorded, if only for the page.
  if (options.record || options.keepsSession) ENV.DOSDECK_RECORD = FILES.recording;
  if (options.stdin !== undefined) player.stdin.give(options.stdin);
  const close = FS.close;
  FS.close = (stream) => {
    const fd = stream.fd;
    const result = close(stream);
    player.driveC.closed(fd);
    return result;
  };
  module.addRunDependency('drive-c');
  player.driveC.load(FS).then((kept) => {
    if (!kept) showMessage('Drive C: lives only as long as this page: ' + player.driveC.problem);
    module.removeRunDependency('drive-c');
  });
}

function offerFilePicking(player) {
  const drop = byId('file-drop');
  drop.hidden = false;
  const give = async (file) => {
    if (player.graphicsOpen || !player.running) return;
    let bytes;
    try {
      bytes = new Uint8Array(await file.arrayBuffer());
    } catch (error) {
      showMessage('Could not open ' + file.name + ': ' + error.message, true);
      return;
    }
    const name = file.name.replace(/[\s\\/]+/g, '_');
    await player.loaded;  // a file picked while the program still loads waits for it
    player.module.FS.writeFile(FILES.run + '/' + name, bytes);
    player.stdin.typeLine(name);
    player.terminal.focus();
  };
  byId('file-pick').addEventListener('change', (event) => {
    if (event.target.files.length) give(event.target.files[0]);
  });
  document.addEventListener('dragover', (event) => {
    event.preventDefault();
    drop.classList.add('over');
  });
  document.addEventListener('dragleave', () => drop.classList.remove('over'));
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    drop.classList.remove('over');
    if (event.dataTransfer.files.length) give(event.dataTransfer.files[0]);
  });
}

// Whether the page plays a session to be watched, by its address alone.
function watching(params) {
  return holdsSession(location.hash) || params.get('watch') === '1';
}

// The bar's buttons in their places from the first paint, as far as the
// address tells them, so that nothing moves down once the program has
// loaded: Resume keeps a place of its own until the store says whether
// there is a session to offer.
function placeControls(program, params) {
  const scripted = params.has('input') || watching(params);
  byId('controls').hidden = false;
  byId('fullscreen').hidden = !program.graphical || !document.fullscreenEnabled;
  byId('record').hidden = !program.graphical || scripted;
  if (params.get('record') === '1') byId('record').textContent = 'Stop and keep the recording';
  const keeps = program.rewinds && !scripted;
  byId('rewind').hidden = !keeps;
  byId('resume').hidden = !keeps;
  byId('resume').classList.toggle('withdrawn', keeps);
  placeTape(program, params, keeps);
  // On a touch screen the phone's own keyboard comes up only for a tap on the terminal.
  if (program.asks === 'text' && isTouchDevice() && !params.has('stdin')) showMessage('Tap the terminal to type your answers.');
}

// The tape's line of the bar is in place from the first paint too, with
// the buttons it will have: its slider and time are filled in later within
// boxes of their own size, and Watch it keeps an unseen place until the
// store says whether there is a session to watch.
function placeTape(program, params, keeps) {
  const watched = program.rewinds && watching(params);
  byId('tape').hidden = !(keeps || watched);
  for (const id of ['tape-play', 'tape-speed', 'tape-take']) byId(id).hidden = !watched;
  byId('share').hidden = !(keeps || watched);
  const kept = byId('tape-watch-kept');
  kept.hidden = !keeps;
  kept.classList.toggle('withdrawn', keeps);
}

function showControls(player, program, options) {
  byId('controls').hidden = false;
  byId('restart').addEventListener('click', () => (options.keepsSession ? player.leaveFor(null) : location.reload()));
  byId('stop').addEventListener('click', () => player.stop());
  const fullscreen = byId('fullscreen');
  fullscreen.hidden = !program.graphical || !document.fullscreenEnabled;
  fullscreen.addEventListener('click', () => {
    player.view.toggleFullscreen();
    player.focusScreen();
  });
  // What the address told is made good by what the page has gathered.
  byId('rewind').hidden = !options.keepsSession;
  byId('resume').hidden = !options.keepsSession;
  if (options.keepsSession) showSessionControls(player, program, options);
  const record = byId('record');
  record.hidden = !program.graphical || options.script !== undefined;
  if (record.hidden) return;
  if (options.record) {
    record.textContent = 'Stop and keep the recording';
    record.addEventListener('click', () => player.stop());
    return;
  }
  record.addEventListener('click', () => {
    const next = new URLSearchParams(location.search);
    next.set('record', '1');
    location.search = next.toString();
  });
}

function showSessionControls(player, program, options) {
  const rewind = byId('rewind');
  rewind.hidden = false;
  rewind.title = `Back ${REWIND.spanMs / 1000} seconds`;
  rewind.addEventListener('click', () => {
    if (!player.graphicsOpen) return;
    player.pressKey(REWIND.keyName);
    player.canvas.focus({ preventScroll: true });
  });
  if (options.saved !== null) {
    const resume = byId('resume');
    resume.classList.remove('withdrawn');
    resume.addEventListener('click', () => player.leaveFor(options.saved));
  }
  if (options.anotherTab)
    showMessage(`${program.name} is open in another tab, which keeps its session for Resume; this tab's is not kept.`);
  else if (options.dropped)
    showMessage(`The kept session of ${program.name} ${options.dropped}, so it was dropped, and the program starts afresh.`, true);
  else if (options.sessionProblem)
    showMessage('Sessions cannot be kept for Resume: ' + options.sessionProblem);
}

// The program's help for the hand in use, on one line; a tap or a click
// shows it whole.
function showHelp(program) {
  const button = byId('now-playing');
  setHelpLine(program, isTouchDevice() ? program.touchHelp : program.help);
  button.hidden = false;
  button.setAttribute('aria-expanded', 'false');
  button.addEventListener('click', () => {
    const open = byId('bar').classList.toggle('help-open');
    button.setAttribute('aria-expanded', String(open));
  });
}

// The bar's line: the program's name and the help given, whole in its title.
function setHelpLine(program, help) {
  const button = byId('now-playing');
  // The table's "—" is a program with no keys: its name says all there is.
  const none = help === '—' || help === '-' || help === '';
  button.textContent = none ? program.name : program.name + ' — ' + help;
  button.title = none ? '' : help;
}

// A gamepad gives its keys as the page's own buttons do, and its pointer and
// clicks as the mouse does; with one plugged in, before the page started or
// since, the help says what it gives.
function attachPads(player, program) {
  const table = parsePadTable(byId('gamepad').textContent.trim());
  const help = padHelp(table, program);
  if (!help) return;
  window.addEventListener('gamepadconnected', () => setHelpLine(program, help));
  if (connectedPads().length > 0) setHelpLine(program, help);
  const onScreen = (push) => (...args) => {
    if (player.graphicsOpen) push(...args);
  };
  attachGamepads(table, program, {
    pressKey: (name) => player.pressKey(name),
    pointTo: onScreen((x, y) => player.push(EVENT.move, [x, y, 0])),
    click: onScreen((button, down) => player.push(EVENT.button, [button === 'left' ? BUTTON.left : BUTTON.right, down ? 1 : 0, 0])),
  });
}

function reportFaults(player) {
  window.addEventListener('error', (event) => {
    if (player.running) player.failed(event.message);
  });
  window.addEventListener('unhandledrejection', (event) => {
    if (player.running) player.failed(String(event.reason));
  });
}

function failBeforeStart(program, what) {
  document.title = `${program.name} — failed: ${what}`;
  showMessage(document.title, true);
}

export async function play(program, params) {
  document.title = program.name + ' — dosdeck';
  document.body.classList.add('playing');
  byId('player').hidden = false;
  showHelp(program);
  placeControls(program, params);
  // The keys on a touch screen are in place from the first paint too; pressed
  // before the program has started, they do nothing.
  let player = null;
  // A watched session takes no keys: the timeline and its buttons work it.
  if (program.keys.length && isTouchDevice() && !watching(params))
    showTouchKeys(program.keys, (name) => player && player.pressKey(name), byId('keys-left'), byId('keys-right'));
  let options;
  let terminal = null;
  const driveC = new DriveC(FILES.driveC);
  try {
    const loading = loadScript('programs/' + program.name + '.js');
    const terminalLoading = program.usesTerminal ? loadTerminal(byId('terminal'), byId('screen-area')) : null;
    [options, terminal] = await Promise.all([gather(program, params), terminalLoading, loading]);
  } catch (error) {
    failBeforeStart(program, error.message);
    return;
  }
  player = new Player(program, options, terminal, driveC);
  window.dosdeckPage = player;
  showControls(player, program, options);
  reportFaults(player);
  if (options.keepsSession) player.keepSession();
  attachPads(player, program);
  if (program.asks === 'file' && options.stdin === undefined) offerFilePicking(player);
  if (terminal) terminal.focus();
  if (program.asks === 'text' && isTouchDevice() && options.stdin === undefined) {
    terminal.terminal.onData(() => {
      if (!player.done) byId('message').hidden = true;
    });
  }
  window.createDosdeckProgram({
    dosdeckPage: player,
    locateFile: (file) => 'programs/' + file,
    preRun: [(module) => {
      player.module = module;
      prepareFiles(module, player, options);
      player.markLoaded();
    }],
    onRuntimeInitialized: () => {
      player.module.ccall('main', 'number', [], [], { async: true })
        .then((status) => player.finished(status), (error) => player.failed(String(error)));
    },
    onAbort: (what) => player.failed(String(what)),
    // Only until the backend takes the streams over byte by byte.
    print: (text) => new TextEncoder().encode(text + '\n').forEach((byte) => player.stdout(byte)),
    printErr: (text) => player.stderrText(text),
  });
}
