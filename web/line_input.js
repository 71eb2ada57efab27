// Standard input as a terminal's line discipline gives it: in line mode what
// is typed is echoed and edited here and reaches the program a whole line at
// a time; in raw mode every key goes to the program as typed. Or a text given
// whole, after which the input ends.
//
// Handing bytes to the program wakes it at once, and a woken program may
// switch modes before push returns; so the line is always emptied before it
// is handed on, or the mode switch would hand it on a second time.

export class LineInput {
  // echo(text) writes to the terminal; wake() tells the program that input came.
  constructor(echo, wake) {
    this.echo = echo;
    this.wake = wake;
    this.bytes = [];
    this.line = '';
    this.raw = false;
    this.ended = false;
    this.encoder = new TextEncoder();
  }

  give(text) {
    this.ended = true;
    this.push(text);
  }

  // Up to max bytes; an empty array while nothing waits, null once the input has ended.
  take(max) {
    if (this.bytes.length === 0) return this.ended ? null : new Uint8Array(0);
    return Uint8Array.from(this.bytes.splice(0, max));
  }

  setRaw(raw) {
    if (raw === this.raw) return;
    this.raw = raw;
    // As a terminal leaving line mode: what was typed so far is readable.
    if (raw && this.line) this.push(this.takeLine());
  }

  end() {
    this.ended = true;
    this.wake();
  }

  // What the terminal reports typed: keys, or a pasted text.
  typed(data) {
    if (this.ended) return;
    if (this.raw) {
      this.push(data);
      return;
    }
    if (data.startsWith('\x1b')) return;  // cursor keys do not edit the line
    for (const c of data) this.edit(c);
  }

  // A line typed for the user, as if on the keyboard.
  typeLine(text) {
    this.typed(text + '\r');
  }

  edit(c) {
    if (c === '\r' || c === '\n') {
      this.echo('\r\n');
      this.push(this.takeLine() + '\n');
    } else if (c === '\x7f' || c === '\b') {
      if (this.line) {
        this.line = Array.from(this.line).slice(0, -1).join('');
        this.echo('\b \b');
      }
    } else if (c === '\x04') {
      // Ctrl+D: the line so far without a line end, or on an empty line the end of input.
      if (this.line) this.push(this.takeLine());
      else this.end();
    } else if (c >= ' ') {
      this.line += c;
      this.echo(c);
    }
  }

  takeLine() {
    const line = this.line;
    this.line = '';
    return line;
  }

  push(text) {
    for (const byte of this.encoder.encode(text)) this.bytes.push(byte);
    this.wake();
  }
}
