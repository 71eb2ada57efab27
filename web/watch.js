// The tape on the page: a game's session, live or watched. Live, the
// timeline shows how long the session is and where F9 went back, and Share
// makes a link of it. Watched (a recording opened from a file, a kept
// session or a link), it plays at a speed of its own, pauses, goes to any
// moment, and hands over to live play at the moment shown.
//
// A watched session plays in a window as a recording replays, its checks
// holding, on a clock of the page's own: the page answers the program's
// readings of the real clock with it, running faster or slower, standing
// still in a pause, and, on the way to a moment ahead, jumping to each
// wait's end at once, so that the program plays there as fast as it can
// and shows what it would have shown in real time. A moment behind is
// reached by loading the page again and playing to it so.
import { SavedSessions } from './saved_sessions.js';
import { LARGEST_LINK_BYTES, holdsSession, linkFragment, sessionOfFragment } from './share.js';
import {
  TapeError, clockText, cutAt, failedCheckLine, msToNs, nsToMs, playedText, readTape, shownName, thinChecks, withMarks,
} from './tape.js';
import { Timeline } from './timeline.js';

const byId = (id) => document.getElementById(id);
// The session watched in this tab, its moment and its speed, for the page
// loaded again to go back to an earlier moment.
const WATCHED = 'dosdeck-watch-';
const WATCHED_AT = 'dosdeck-watch-at-';
// The page's mark for the page loaded next to play the kept session on.
export const CONTINUE = 'dosdeck-continue-';
export const SPEEDS = [0.25, 0.5, 1, 2, 4, 8, 16];
// On the way to a moment, the page gets its thread back this often.
const TURN_EVERY_MS = 50;
const SHOWN_STEP_MS = 100;
const LIVE_SHOWN_STEP_MS = 1000;

// The session to watch, from the address: a link's fragment, or one this
// tab opened (watch=1). Sets options.watch and the script the program
// plays; throws an Error that says what is wrong, and then nothing runs.
export async function gatherWatch(program, params, options) {
  let text;
  let source;
  if (holdsSession(location.hash)) {
    source = 'link';
    text = await sessionOfFragment(location.hash).catch(refuse('This link'));
  } else if (params.get('watch') === '1') {
    source = 'tab';
    text = sessionStorage.getItem(WATCHED + program.name);
    if (text === null) throw new Error('there is no session to watch in this tab any more: open it again');
  } else {
    return;
  }
  if (!program.rewinds) throw new Error(`${program.name} has no sessions to watch: only the games' can be`);
  let tape;
  try {
    tape = readTape(text, program.name);
  } catch (error) {
    refuse(source === 'link' ? 'This link' : 'This session')(error);
  }
  const at = JSON.parse(sessionStorage.getItem(WATCHED_AT + program.name) || 'null');
  sessionStorage.removeItem(WATCHED_AT + program.name);
  options.watch = { tape, source, at };
  options.script = playedText(tape);
  options.realSpeed = true;
}

function refuse(what) {
  return (error) => {
    if (error instanceof TapeError) throw new Error(`${what} cannot be played: ${error.message}`);
    throw error;
  };
}

// Opens a session to watch in this tab, at a moment, paused or not.
export function watchInTab(program, text, at) {
  try {
    sessionStorage.setItem(WATCHED + program, text);
  } catch {
    throw new TapeError('it is too large to keep in this tab');
  }
  sessionStorage.setItem(WATCHED_AT + program, JSON.stringify(at));
  location.assign(`index.html?program=${encodeURIComponent(program)}&watch=1`);
}

// The page's clock for a watched session.
export class TapeClock {
  constructor(speed = 1) {
    this.speed = speed;
    this.paused = false;
    this.base = performance.now();
    this.realBase = this.base;
    this.targetMs = null;
    this.lastTurn = 0;
  }

  now() {
    if (this.paused || this.targetMs !== null) return this.base;
    return this.base + (performance.now() - this.realBase) * this.speed;
  }

  // Before the clock changes how it runs, it is read where it stands.
  settle() {
    this.base = this.now();
    this.realBase = performance.now();
  }

  setSpeed(speed) {
    this.settle();
    this.speed = speed;
  }

  setPaused(paused) {
    this.settle();
    this.paused = paused;
  }

  goTo(targetMs) {
    this.settle();
    this.targetMs = targetMs;
  }

  // How long the page lets a wait of the program's last in real time: -1
  // when it has ended it at once, on the way to a moment. programMs says
  // where the program is; arrived() once it is at the moment.
  realWait(milliseconds, programMs, arrived) {
    if (this.targetMs !== null && programMs >= this.targetMs) {
      this.targetMs = null;
      this.realBase = performance.now();
      arrived();
    } else if (this.targetMs !== null) {
      this.base += Math.max(0, milliseconds);
      const real = performance.now();
      if (real - this.lastTurn < TURN_EVERY_MS) return -1;
      this.lastTurn = real;
      return 0;
    }
    if (this.paused) return Infinity;
    return milliseconds / this.speed;
  }
}

// The page's tape for one game's page.
export class TapeDeck {
  constructor(player, program, options) {
    this.player = player;
    this.program = program;
    this.watch = options.watch || null;
    this.positionMs = 0;
    this.lengthMs = this.watch ? nsToMs(this.watch.tape.lengthNs) : 0;
    this.markMs = this.watch ? this.watch.tape.marks.map(nsToMs) : [];
    this.pendingFrame = null;
    this.clock = this.watch ? new TapeClock(this.watch.at?.speed ?? 1) : null;
    // Live, the timeline moves a second at a time.
    this.timeline = new Timeline((ms) => this.seek(ms), this.watch ? SHOWN_STEP_MS : LIVE_SHOWN_STEP_MS);
    this.drawing = false;
    this.attachControls(options);
    if (this.watch?.at) {
      this.setPaused(!!this.watch.at.paused);
      this.clock.goTo(this.watch.at.ms);
    }
    this.moved();
  }

  // The timeline drawn again at the next frame, where it has moved.
  moved() {
    if (this.drawing || !this.timeline.moved(this.positionMs, this.lengthMs, this.markMs)) return;
    this.drawing = true;
    requestAnimationFrame(() => {
      this.drawing = false;
      this.timeline.show(this.positionMs, this.lengthMs, this.markMs);
    });
  }

  get watching() { return this.watch !== null; }

  // The player's hooks.

  now() {
    return this.clock ? this.clock.now() : performance.now();
  }

  realWait(milliseconds, wakeUp) {
    const machine = this.player.module;
    this.positionMs = machine ? machine._dosdeck_web_program_ms() : 0;
    if (!this.watching) {
      this.lengthMs = this.positionMs;
      return milliseconds;
    }
    const real = this.clock.realWait(milliseconds, this.positionMs, () => this.arrived());
    if (this.clock.targetMs === null) this.moved();
    if (real < 0) wakeUp();
    return real;
  }

  // Frames on the way to a moment are not drawn; the last is, on arrival.
  // Live, the timeline moves with the frames shown, in the same frame of
  // the page's: in a pause it is not drawn for nothing.
  takesFrame(rgba) {
    if (!this.watching) this.moved();
    if (!this.clock || this.clock.targetMs === null) return false;
    this.pendingFrame = rgba;
    return true;
  }

  arrived() {
    if (this.pendingFrame && this.pendingFrame.length) this.player.present(this.pendingFrame);
    this.pendingFrame = null;
    // For the tests and the benchmark: where, and when on the wall clock.
    window.dosdeckArrivedAt = this.positionMs;
    window.dosdeckArrivedWhen = performance.timeOrigin + performance.now();
    this.moved();
  }

  // A rewind in live play: a mark at the moment the core went back to.
  rewound(targetMs) {
    if (this.watching) return;
    this.markMs = [...this.markMs, targetMs];
    this.moved();
  }

  // A check that found another screen stops the playback, and the bar says where.
  ended(status, errors) {
    if (!this.watching) return;
    // A moment at the very end is reached as the program ends there.
    if (this.clock.targetMs !== null) {
      this.clock.targetMs = null;
      this.positionMs = this.lengthMs;
      this.arrived();
    }
    for (const control of ['tape-play', 'tape-take']) byId(control).disabled = true;
    if (status !== 3) return;
    const line = errors.map(failedCheckLine).find((found) => found !== null);
    const check = this.watch.tape.checks.find((c) => c.line === line);
    if (!check) return;
    showProblem(`The session does not play as it was recorded: the check on line ${line}, at ${clockText(nsToMs(check.at))}, `
      + 'found another screen. Playback stopped there.');
  }

  // The controls.

  attachControls(options) {
    byId('share').hidden = false;
    byId('share').addEventListener('click', () => this.share().catch((error) => showProblem('Share: ' + error.message)));
    this.attachOpening();
    if (!this.watching) {
      this.offerKept(options);
      return;
    }
    for (const id of ['tape-play', 'tape-speed', 'tape-take']) byId(id).hidden = false;
    const speed = byId('tape-speed');
    speed.replaceChildren(...SPEEDS.map((value) => new Option(speedText(value), String(value))));
    speed.value = String(this.clock.speed);
    speed.addEventListener('change', () => {
      this.clock.setSpeed(Number(speed.value));
      this.player.wake();
    });
    byId('tape-play').addEventListener('click', () => this.setPaused(!this.clock.paused));
    byId('tape-take').addEventListener('click', () => this.takeOver().catch((error) => showProblem(error.message)));
  }

  // The session kept for Resume can be watched before it is played on.
  offerKept(options) {
    if (options.saved === null || options.saved === undefined) return;
    const watch = byId('tape-watch-kept');
    watch.hidden = false;
    watch.classList.remove('withdrawn');
    watch.addEventListener('click', () => {
      try {
        const found = provenPart(options.saved, this.program.name);
        if (!found) throw new TapeError('it has no check of its screen yet');
        watchInTab(this.program.name, found.text, null);
      } catch (error) {
        showProblem('The kept session cannot be watched: ' + error.message);
      }
    });
  }

  setPaused(paused) {
    this.clock.setPaused(paused);
    byId('tape-play').textContent = paused ? 'Play' : 'Pause';
    this.player.wake();
  }

  // A file chosen or dropped on the page.
  attachOpening() {
    const open = async (file) => {
      try {
        const text = await file.text();
        readTape(text, this.program.name);
        watchInTab(this.program.name, text, null);
      } catch (error) {
        showProblem(`${shownName(file.name)} cannot be played: ${error.message}`);
      }
    };
    byId('tape-file').addEventListener('change', (event) => {
      if (event.target.files.length) open(event.target.files[0]);
    });
    document.addEventListener('dragover', (event) => event.preventDefault());
    document.addEventListener('drop', (event) => {
      event.preventDefault();
      if (event.dataTransfer.files.length) open(event.dataTransfer.files[0]);
    });
  }

  // A moment ahead is played to at once; one behind, from the start, in the
  // page loaded again. Live, the session so far is watched from that moment.
  seek(ms) {
    if (!this.watching) {
      const found = this.liveTape();
      if (found) watchInTab(this.program.name, found.text, { ms, paused: true, speed: 1 });
      return;
    }
    if (this.player.running && ms >= this.positionMs) {
      this.clock.goTo(ms);
      this.player.wake();
      return;
    }
    sessionStorage.setItem(WATCHED_AT + this.program.name, JSON.stringify({ ms, paused: this.clock.paused, speed: this.clock.speed }));
    location.reload();
  }

  // The live session up to its last check, with where F9 went back; null
  // before its first check.
  liveTape() {
    const FS = this.player.module?.FS;
    const file = '/session/recording.txt';
    if (!FS || !FS.analyzePath(file).exists) return null;
    return provenPart(withMarks(FS.readFile(file, { encoding: 'utf8' }), this.markMs), this.program.name);
  }

  // Live play from the moment shown: the session up to it, played at full
  // speed, then live, recorded as Resume records.
  async takeOver() {
    const text = cutAt(this.watch.tape, msToNs(this.positionMs)) + 'live\n';
    await new SavedSessions().save(this.program.name, text);
    sessionStorage.setItem(CONTINUE + this.program.name, '1');
    location.assign(`index.html?program=${encodeURIComponent(this.program.name)}`);
  }

  async share() {
    const found = this.watching ? { tape: this.watch.tape } : this.liveTape();
    if (!found) throw new TapeError('there is nothing to share yet: the session has no check of its screen so far');
    const text = thinChecks(found.tape);
    const fragment = await linkFragment(text);
    const base = `${location.origin}${location.pathname}?program=${encodeURIComponent(this.program.name)}`;
    const link = byId('share-link');
    link.hidden = false;
    if (fragment.length > LARGEST_LINK_BYTES) {
      link.href = URL.createObjectURL(new Blob([text], { type: 'text/plain' }));
      link.download = `${this.program.name}-session.txt`;
      link.textContent = `Download the session (too long for a link: ${Math.ceil(fragment.length / 1024)} KB)`;
      return;
    }
    link.removeAttribute('download');
    link.href = base + fragment;
    link.textContent = `Link to this session (${Math.ceil(fragment.length / 1024)} KB)`;
    await navigator.clipboard?.writeText(link.href).then(() => {
      link.textContent += ', copied';
    }, () => {});
  }
}

// A session being recorded, or kept for Resume, up to its last check,
// which proves where it got to; null before its first check.
function provenPart(recorded, program) {
  const tape = readTape(recorded, program, { unfinished: true });
  const last = tape.checks[tape.checks.length - 1];
  if (!last) return null;
  const text = last.at === tape.lengthNs && !tape.live ? recorded : cutAt(tape, last.at);
  return { text, tape: readTape(text, program) };
}

function speedText(value) {
  return { 0.25: '¼×', 0.5: '½×' }[value] || `${value}×`;
}

function showProblem(text) {
  const message = byId('message');
  message.textContent = text;
  message.classList.add('problem');
  message.hidden = false;
}
