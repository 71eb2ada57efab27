// The page's copies of a program that rewinds: the host's side of keeping a
// copy and waking one (web_host.cpp). The core decides when a copy is kept,
// which are let go and which one a rewind wakes; the page only keeps them.
//
// A copy is kept at the program's call to keep it: that call gives the
// thread back (library.js), and once the program has unwound, its memory,
// stack and open files are copied (program_copy.js) and it is woken again at
// once, told that it goes on. Waking copy N gives the thread back the same
// way, puts the copy's memory back and wakes the copy's own call, which
// returns the input the rewind handed it; the run that asked is left as it
// was, never woken, and the copies kept after N, which the woken one never
// knew, are let go. The last frame stays on the canvas until the woken
// program shows its first one.

import { bytesKept, canWake, keepCopy, putBack } from './program_copy.js';

// The script's program time in milliseconds: its waits added up.
export function scriptSpanMs(script) {
  let total = 0;
  for (const match of script.matchAll(/^wait (\d+(?:\.\d+)?)$/gm)) total += Number(match[1]);
  return total;
}

export class Copies {
  constructor(machine) {
    this.machine = machine;
    this.kept = new Map();  // by id, oldest first
    this.handed = null;     // the input the woken copy takes
    this.waking = null;     // the wake whose first frame is yet to come
    // For the tests and the benchmark: each wake's target and cost, each copy's cost.
    this.timings = [];
    this.keepMs = [];
  }

  // Once the program has given its thread back, and before it wakes.
  keep(id, wakeUp) {
    const programMs = this.machine.programMs();
    queueMicrotask(() => {
      const started = performance.now();
      const newest = [...this.kept.values()].pop();
      this.kept.set(id, { programMs, wakeUp, ...keepCopy(this.machine, newest) });
      this.keepMs.push(performance.now() - started);
      if (this.keepMs.length > 100) this.keepMs.shift();
      wakeUp(0);
    });
  }

  // False, at once, for a copy that is gone or cannot be woken; else the
  // copy wakes once the asking run has given its thread back.
  wake(id, input, failed) {
    const copy = this.kept.get(id);
    if (!copy || !canWake(this.machine, copy)) return false;
    const startedMs = performance.now();
    for (const newer of this.kept.keys()) if (newer > id) this.kept.delete(newer);
    queueMicrotask(() => {
      putBack(this.machine, copy);
      this.handed = input;
      this.waking = { id, at: copy.programMs, target: scriptSpanMs(input), startedMs, restoredMs: performance.now() - startedMs };
      this.timings.push(this.waking);
      try {
        copy.wakeUp(1);
      } catch (error) {
        failed(String(error));
      }
    });
    return true;
  }

  // What the woken copy's call returns, until it is taken.
  get handedInput() {
    return this.handed ?? '';
  }

  takeHanded() {
    const input = this.handed;
    this.handed = null;
    return input ?? '';
  }

  drop(id) {
    this.kept.delete(id);
  }

  // At each frame shown: the first after a wake ends it.
  shown() {
    if (!this.waking) return;
    this.waking.ms = performance.now() - this.waking.startedMs;
    this.waking = null;
    window.dosdeckRewound = (window.dosdeckRewound || 0) + 1;
  }

  get bytesKept() {
    return bytesKept([...this.kept.values()]);
  }
}
