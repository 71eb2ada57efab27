// The timeline under the bar: the session's length, where it is now and
// where F9 went back, as a slider that a click, a drag, a finger or the
// arrow keys move. It is on the bar, so its keys never reach the program.
import { clockText } from './tape.js';

const byId = (id) => document.getElementById(id);
// The slider's steps: a tenth of a second.
const STEP_MS = 100;

export class Timeline {
  // onSeek(ms) when the slider is let go at a moment; the slider and its
  // time are drawn again when they move by shownStepMs.
  constructor(onSeek, shownStepMs) {
    this.shownStepMs = shownStepMs;
    this.slider = byId('timeline');
    this.time = byId('tape-time');
    this.marks = byId('tape-marks');
    this.lengthMs = 0;
    this.positionMs = 0;
    this.dragging = false;
    this.markMs = [];
    this.drawn = '';
    this.slider.step = String(STEP_MS);
    this.slider.addEventListener('input', () => {
      this.dragging = true;
      this.showTime(Number(this.slider.value));
    });
    this.slider.addEventListener('change', () => {
      this.dragging = false;
      onSeek(Number(this.slider.value));
    });
    byId('tape').hidden = false;
  }

  // Whether show() would draw anything.
  moved(positionMs, lengthMs, markMs) {
    return markMs !== this.markMs || (!this.dragging && this.keyOf(positionMs, lengthMs) !== this.drawn);
  }

  keyOf(positionMs, lengthMs) {
    const step = this.shownStepMs;
    return Math.floor(positionMs / step) + ' ' + Math.floor(Math.max(lengthMs, positionMs) / step);
  }

  show(positionMs, lengthMs, markMs) {
    this.positionMs = positionMs;
    this.lengthMs = Math.max(lengthMs, positionMs);
    if (markMs !== this.markMs) {
      this.markMs = markMs;
      this.drawMarks();
    }
    if (this.dragging) return;
    const key = this.keyOf(positionMs, lengthMs);
    if (key === this.drawn) return;
    this.drawn = key;
    this.slider.max = String(Math.ceil(this.lengthMs / STEP_MS) * STEP_MS);
    this.slider.value = String(positionMs);
    this.slider.setAttribute('aria-valuetext', `${clockText(positionMs)} of ${clockText(this.lengthMs)}`);
    this.showTime(positionMs);
    this.drawMarks();
  }

  showTime(ms) {
    this.time.textContent = `${clockText(ms)} / ${clockText(this.lengthMs)}`;
  }

  // A tick over the slider at each moment F9 went back to.
  drawMarks() {
    const ticks = this.markMs.filter((ms) => ms <= this.lengthMs && this.lengthMs > 0).map((ms) => {
      const tick = document.createElement('span');
      tick.className = 'mark';
      tick.style.left = `${(100 * ms) / this.lengthMs}%`;
      tick.title = 'F9 went back to ' + clockText(ms);
      return tick;
    });
    this.marks.replaceChildren(...ticks);
    this.slider.title = this.markMs.length ? `F9 used ${this.markMs.length} time${this.markMs.length > 1 ? 's' : ''}` : '';
  }
}
