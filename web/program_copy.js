// A copy of a program while it waits, and the program put back to one: the
// only place the page reads or writes what a program is. Its memory is kept
// in 64 KiB pages, each page unchanged since the copy before shared with
// that copy, so a copy of a game in play keeps about a megabyte; the rest
// (the C stack pointer, the call stack saved for the wait, where its open
// files stand) comes from the module's dosdeckMachine (library.js), which
// checks as the program starts that the runtime has what it needs.

const PAGE_SIZE = 65536;
const ZERO_PAGE = new Uint8Array(PAGE_SIZE);

// A copy of its own: one made by slice() is many times slower to copy back.
export function copyOf(bytes) {
  const copy = new Uint8Array(bytes.length);
  copy.set(bytes);
  return copy;
}

function isZero(bytes) {
  const words = new Int32Array(bytes.buffer, bytes.byteOffset, bytes.length >> 2);
  for (let i = 0; i < words.length; i++) if (words[i] !== 0) return false;
  return true;
}

export function sameBytes(a, b) {
  if (a.length !== b.length) return false;
  const x = new Int32Array(a.buffer, a.byteOffset, a.length >> 2);
  const y = new Int32Array(b.buffer, b.byteOffset, b.length >> 2);
  for (let i = 0; i < x.length; i++) if (x[i] !== y[i]) return false;
  return true;
}

// Only while the program waits: once it has given its thread back, and
// before it wakes. `previous` is the copy whose pages this one may share.
export function keepCopy(machine, previous) {
  const memory = machine.memory();
  const pages = [];
  for (let offset = 0, i = 0; offset < memory.length; offset += PAGE_SIZE, i++) {
    const page = memory.subarray(offset, offset + PAGE_SIZE);
    const before = previous && previous.pages[i];
    if (before && sameBytes(before, page)) pages.push(before);
    else pages.push(isZero(page) ? ZERO_PAGE : copyOf(page));
  }
  return { pages, waiting: machine.waiting() };
}

// Whether the copy can be woken: its program's open files must be the ones it had.
export function canWake(machine, copy) {
  return machine.sameFiles(copy.waiting);
}

// The program as it was in the copy, waiting where it waited; the caller
// then wakes that wait. Pages of zeros are left alone where they still are:
// the memory never used is costly to write the first time.
export function putBack(machine, copy) {
  const memory = machine.memory();
  const { pages } = copy;
  for (let offset = 0, i = 0; offset < memory.length; offset += PAGE_SIZE, i++) {
    const page = i < pages.length ? pages[i] : ZERO_PAGE;
    if (page !== ZERO_PAGE) memory.set(page, offset);
    else if (!isZero(memory.subarray(offset, offset + PAGE_SIZE))) memory.fill(0, offset, offset + PAGE_SIZE);
  }
  machine.waitAgain(copy.waiting);
}

// The bytes a set of copies holds, pages shared between them counted once.
export function bytesKept(copies) {
  const pages = new Set(copies.flatMap((copy) => copy.pages));
  return [...pages].reduce((sum, page) => sum + page.length, 0);
}
