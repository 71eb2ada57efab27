// Rewind in place. F9 in a game that rewinds is taken here, before it
// reaches the program: the page takes the program itself back five seconds
// of program time, in the same module, with the last frame left on the
// canvas until the rewound one replaces it.
//
// While the program waits, everything it is lies in its memory, its C stack
// pointer and the call stack saved for the wait (library.js's
// dosdeckMachine). Every half second of program time the page keeps a copy
// of that at a wait, the checkpoint, sharing the 64 KiB pages that did not
// change with the copy before. It also keeps, since the oldest checkpoint,
// everything the program learnt from the page: each reading of the clock,
// each answer to its question for input, and the program time of each wait.
// To rewind, it puts the newest checkpoint at or before the target back,
// wakes the program there, and gives it those answers again, at once and
// without showing frames, until program time reaches the target; from that
// call on the program is live again. So the program goes back to its own
// past, recording and all: what it recorded up to the target stays, and
// what it did after is as if it had never been.
//
// When no checkpoint is old enough (F9 held down beyond the kept ones), or
// the program's files are no longer the ones a checkpoint knew, F9 goes on
// to the program, which asks to start afresh on its session up to the
// target: the page loads itself again to play that script.

import { canWake, copyOf, keepCopy, putBack, sameBytes } from './program_copy.js';
import { EVENT, MODIFIER } from './shared.js';

// F9 with none of these is the rewind key.
const MODIFIERS = MODIFIER.shift | MODIFIER.ctrl | MODIFIER.alt;
const REWIND_MS = 5000;
// A checkpoint each half second of program time, less often for a program
// whose memory has grown so large that looking through it costs more than
// 2 % of the time between two.
const CHECKPOINT_EVERY_MS = 500;
const CHECKPOINT_EVERY_MOST_MS = 4000;
// A stretch with no input and nothing shown (a paused game) replays in next
// to no time (fifty seconds of it in some tens of milliseconds), so a
// checkpoint in it would only cost the idle page its time: looking through
// the memory takes milliseconds however little has changed.
const CHECKPOINT_QUIET_MS = 50000;
const CHECKPOINT_SHARE = 50;
// A script played at full speed crosses many seconds a turn: no more
// checkpoints than this, in real time.
const CHECKPOINT_REAL_GAP_MS = 100;
// Kept: every checkpoint of the last seconds, then one in each stretch of
// older ones, enough to rewind again and again.
const KEEP_ALL_MS = 12000;
const KEEP_SPARSE_MS = 62000;
const SPARSE_STRETCH_MS = 10000;

// Answers given to the program, counted from the start of the run, with the
// ones older than the oldest checkpoint let go a chunk at a time: a game
// asks the clock thousands of times a second.
const CHUNK = 65536;

export class AnswerLog {
  constructor() {
    this.chunks = [[]];
    this.first = 0;  // the index of the first chunk's first answer
  }

  get end() { return this.first + (this.chunks.length - 1) * CHUNK + this.chunks[this.chunks.length - 1].length; }

  push(entry) {
    let last = this.chunks[this.chunks.length - 1];
    if (last.length === CHUNK) this.chunks.push(last = []);
    last.push(entry);
  }

  at(index) {
    const offset = index - this.first;
    return this.chunks[Math.floor(offset / CHUNK)][offset % CHUNK];
  }

  cutAt(index) {
    const offset = Math.max(0, index - this.first);
    const kept = Math.floor(offset / CHUNK);
    if (kept >= this.chunks.length) return;  // a full last chunk, nothing after it
    this.chunks.length = kept + 1;
    this.chunks[kept].length = offset % CHUNK;
  }

  dropBefore(index) {
    while (this.chunks.length > 1 && index - this.first >= CHUNK) {
      this.chunks.shift();
      this.first += CHUNK;
    }
  }
}

export class Rewinder {
  constructor(player) {
    this.player = player;
    this.logs = { now: new AnswerLog(), event: new AnswerLog(), wait: new AnswerLog() };
    this.checkpoints = [];
    this.lastCheckpointReal = -Infinity;
    this.checkpointEvery = CHECKPOINT_EVERY_MS;
    // What the program was given and showed live, to tell a quiet stretch.
    this.eventsGiven = 0;
    this.framesShown = 0;
    // live, replaying, or stopped for the page to load again.
    this.mode = 'live';
    this.target = 0;
    this.replay = null;
    // For the benchmark: each rewind's distance from its checkpoint and cost, each checkpoint's cost.
    this.timings = [];
    this.checkpointMs = [];
  }

  get machine() { return this.player.module.dosdeckMachine; }

  // The program's questions, answered live and written down, or answered
  // again from what was written down.

  now() {
    if (this.replaying('now')) return this.logs.now.at(this.replay.now++);
    const now = performance.now();
    this.logs.now.push(now);
    return now;
  }

  nextEvent() {
    if (this.replaying('event')) return this.logs.event.at(this.replay.event++) || undefined;
    const event = this.player.events.shift();
    this.logs.event.push(event || null);
    if (event) this.eventsGiven++;
    return event;
  }

  // True when the wait is the rewinder's to answer.
  takesWait(wakeUp) {
    if (this.replaying('wait')) {
      // A program that no longer waits where it waited has gone astray.
      if (this.machine.programMs() !== this.logs.wait.at(this.replay.wait++)) {
        this.fallBack(null);
        return true;
      }
      wakeUp();  // at once, so the program does not even give the thread back
      return true;
    }
    const time = this.machine.programMs();
    this.logs.wait.push(time);
    const last = this.checkpoints[this.checkpoints.length - 1];
    const real = performance.now();
    const quiet = last && last.eventsGiven === this.eventsGiven && last.framesShown === this.framesShown;
    const every = quiet ? Math.max(CHECKPOINT_QUIET_MS, this.checkpointEvery) : this.checkpointEvery;
    if (!last || (time >= last.time + every && real - this.lastCheckpointReal >= CHECKPOINT_REAL_GAP_MS)) {
      this.lastCheckpointReal = real;
      const at = this.positions();
      // Once the program has given its thread back, and before it wakes.
      queueMicrotask(() => this.checkpoint(wakeUp, time, at));
    }
    return false;
  }

  // True when the frame is not to be shown: a replayed one. The last of
  // them is shown where the replay ends.
  takesFrame(rgba) {
    if (this.mode !== 'replaying') {
      this.framesShown++;
      return false;
    }
    this.replay.frameAt = rgba.byteOffset;
    return true;
  }

  // True when the input is the rewind key, taken back here: the program
  // waits (the page runs only then) and is taken back from that wait, before
  // any later input reaches it. Without a checkpoint old enough, the key
  // goes on to the program, which asks to start afresh (startOver).
  takesKey(kind, numbers, code) {
    const plain = (kind === EVENT.key && (numbers[0] & MODIFIERS) === 0) || kind === EVENT.namedKey;
    if (!plain || code !== 'F9' || this.mode !== 'live' || !this.player.waker || !this.player.graphicsOpen) return false;
    const target = Math.max(this.startMs(), this.machine.programMs() - REWIND_MS);
    const checkpoint = this.checkpoints.filter((c) => c.time <= target).pop();
    if (!checkpoint || !canWake(this.machine, checkpoint.copy)) return false;
    this.player.waker = null;  // that wait is over for good
    this.rewind(checkpoint, target);
    return true;
  }

  // Where a rewind past the session's start goes back to: the first
  // checkpoint, made at the program's first wait, which may come some
  // milliseconds into the session; 0 once that checkpoint has been thinned
  // away, so that such a rewind starts afresh.
  startMs() {
    const [oldest] = this.checkpoints;
    return oldest && oldest.first ? oldest.time : 0;
  }

  // The session up to the rewind's target as a script: the program plays it
  // afresh in the page loaded again.
  startOver(script) {
    this.fallBack(script);
  }

  // Where the logs stand, which a checkpoint goes back to.
  positions() {
    return { now: this.logs.now.end, event: this.logs.event.end, wait: this.logs.wait.end };
  }

  checkpoint(wakeUp, time, at) {
    const started = performance.now();
    const previous = this.checkpoints[this.checkpoints.length - 1];
    const copy = keepCopy(this.machine, previous && previous.copy);
    const shown = this.player.image.data;
    const frame = previous && sameBytes(previous.frame, shown) ? previous.frame : copyOf(shown);
    this.checkpoints.push({ time, at, copy, wakeUp, frame, first: !previous,
      eventsGiven: this.eventsGiven, framesShown: this.framesShown });
    this.thin(time);
    const cost = performance.now() - started;
    this.checkpointMs.push(cost);
    if (this.checkpointMs.length > 100) this.checkpointMs.shift();
    this.checkpointEvery = Math.min(CHECKPOINT_EVERY_MOST_MS, Math.max(CHECKPOINT_EVERY_MS, cost * CHECKPOINT_SHARE));
  }

  thin(now) {
    const stretches = new Set();
    this.checkpoints = this.checkpoints.filter((checkpoint, i) => {
      const age = now - checkpoint.time;
      if (age < KEEP_ALL_MS || i === this.checkpoints.length - 1) return true;
      const stretch = Math.floor(checkpoint.time / SPARSE_STRETCH_MS);
      if (age >= KEEP_SPARSE_MS || stretches.has(stretch)) return false;
      stretches.add(stretch);
      return true;
    });
    const oldest = this.checkpoints[0].at;
    for (const kind of Object.keys(this.logs)) this.logs[kind].dropBefore(oldest[kind]);
  }

  // Back to the checkpoint, and on from there to the target.
  rewind(checkpoint, target) {
    const started = performance.now();
    this.target = target;
    putBack(this.machine, checkpoint.copy);
    this.replay = { ...checkpoint.at, frameAt: null, frame: checkpoint.frame };
    this.mode = 'replaying';
    this.timings.push({ target, back: target - checkpoint.time, startedMs: started, restoredMs: performance.now() - started });
    try {
      checkpoint.wakeUp();
    } catch (error) {
      this.player.failed(String(error));
    }
    if (this.mode === 'replaying') this.goLive();
  }

  // Still replaying the question of this kind, unless program time has
  // reached the target, or such answers have run out: then live from this
  // very question on.
  replaying(kind) {
    if (this.mode !== 'replaying') return false;
    if (this.machine.programMs() < this.target && this.replay[kind] < this.logs[kind].end) return true;
    this.goLive();
    return false;
  }

  goLive() {
    const { replay } = this;
    this.mode = 'live';
    this.replay = null;
    for (const kind of Object.keys(this.logs)) this.logs[kind].cutAt(replay[kind]);
    this.checkpoints = this.checkpoints.filter((c) => c.at.wait <= replay.wait);
    const memory = this.machine.memory();
    const frame = replay.frameAt === null ? replay.frame : memory.subarray(replay.frameAt, replay.frameAt + replay.frame.length);
    this.player.present(frame);
    const timing = this.timings[this.timings.length - 1];
    timing.ms = performance.now() - timing.startedMs;
    window.dosdeckRewound = (window.dosdeckRewound || 0) + 1;
  }

  // Afresh on the script, in the page loaded again; a replay gone astray
  // halts the program, having nothing to start afresh on.
  fallBack(script) {
    this.mode = 'stopped';
    this.player.halted = true;
    this.player.waker = null;
    if (script === null) this.player.failed('the rewind went astray');
    else this.player.leaveFor(script);
  }
}
