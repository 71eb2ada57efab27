// The page's parts that need no browser: the terminal's line discipline,
// the screen's size, the table of programs.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { describe, test } from 'node:test';

import { centreOnDevicePixels, deviceStep, fitScreen } from '../fit.js';
import { LineInput } from '../line_input.js';
import { bytesKept, canWake, keepCopy, putBack } from '../program_copy.js';
import { scriptSpanMs } from '../copies.js';
import { parsePrograms } from '../table.js';

// A program as the backend runs it: woken by input, it takes what waits and
// may switch the terminal's mode at once, before the push that woke it returns.
function programReading(input, onBytes) {
  const seen = [];
  input.wake = () => {
    const bytes = input.take(256);
    if (bytes && bytes.length) {
      seen.push(new TextDecoder().decode(bytes));
      onBytes(seen.length);
    }
  };
  return seen;
}

describe('the line discipline', () => {
  test('a line reaches the program once, even when the program switches to keys as it wakes', () => {
    const input = new LineInput(() => {}, () => {});
    // As spiralfill: a number read as a line, then a key wait in raw mode.
    const seen = programReading(input, (count) => {
      if (count === 1) input.setRaw(true);
    });
    input.typed('6\r');
    assert.deepEqual(seen, ['6\n']);
    input.typed('x');
    assert.deepEqual(seen, ['6\n', 'x']);
  });

  test('Ctrl+D hands on the line typed so far once, and on an empty line ends the input', () => {
    const input = new LineInput(() => {}, () => {});
    const seen = programReading(input, (count) => {
      if (count === 1) input.setRaw(true);
    });
    input.typed('12\x04');
    assert.deepEqual(seen, ['12']);
    input.setRaw(false);
    input.typed('\x04');
    assert.equal(input.take(10), null);
  });

  test('what was typed before the program asks for keys is handed on when it does', () => {
    const input = new LineInput(() => {}, () => {});
    const seen = programReading(input, () => {});
    input.typed('ab');
    assert.deepEqual(seen, []);
    input.setRaw(true);
    assert.deepEqual(seen, ['ab']);
    input.setRaw(false);
    input.setRaw(true);
    assert.deepEqual(seen, ['ab']);
  });

  test('the line is edited and echoed as a terminal does', () => {
    const echoed = [];
    const input = new LineInput((text) => echoed.push(text), () => {});
    input.typed('3');
    input.typed('\x7f');
    input.typed('\x1b[A');  // cursor keys do not edit the line
    input.typed('25\r');
    assert.equal(new TextDecoder().decode(input.take(10)), '25\n');
    assert.deepEqual(echoed, ['3', '\b \b', '2', '5', '\r\n']);
  });

  test('a text given whole is read to its end and then the input ends; typing adds nothing', () => {
    const input = new LineInput(() => {}, () => {});
    input.give('5\n');
    input.typed('7\r');
    assert.equal(new TextDecoder().decode(input.take(10)), '5\n');
    assert.equal(input.take(10), null);
  });
});

describe('the screen fills the space it has', () => {
  // [space width, height in CSS pixels, device pixel ratio, factor, CSS width, CSS height]
  const cases = [
    [1400, 1100, 1, 2, 1280, 960],           // a whole factor that fills most of the height
    [2000, 1600, 1, 3, 1920, 1440],
    [1920, 919, 1, 1224 / 640, 1224, 918],   // 1x would fill 52 %: all the height, sharp, 4 wide for 3 high
    [1536, 694, 1.25, 1140 / 640, 912, 684],   // whole steps of 5 device pixels, 4 wide for 3 high
    [844, 354, 3, 2, 426.666, 320],          // a phone held sideways: 2x fills 90 %
    [390, 760, 3, 1164 / 640, 388, 291],     // held upright: the width decides, in steps of 3 device pixels
    [500, 300, 1, 1, 640, 480],              // never below one device pixel a pixel
  ];
  for (const [width, height, ratio, factor, cssWidth, cssHeight] of cases) {
    test(`${width}x${height} at ${ratio}`, () => {
      const size = fitScreen(width, height, ratio);
      assert.ok(Math.abs(size.factor - factor) < 1e-9, `factor ${size.factor}`);
      assert.ok(Math.abs(size.width - cssWidth) < 0.5 && Math.abs(size.height - cssHeight) < 0.5,
        `${size.width}x${size.height}`);
      assert.ok(size.width <= Math.max(width, 640) && size.height <= Math.max(height, 480));
      if (Number.isInteger(factor)) assert.deepEqual([size.deviceWidth, size.deviceHeight], [640 * factor, 480 * factor]);
    });
  }

  // A place lands on a device pixel only on the browser's layout grid of 1/64 CSS pixel.
  const onGrid = (css, ratio) => Number.isInteger(css * 64) && Math.abs(css * ratio - Math.round(css * ratio)) < 1e-9;

  test('the fewest device pixels on the layout grid', () => {
    assert.deepEqual([1, 1.25, 1.5, 1.75, 2, 2.5, 3].map(deviceStep), [1, 5, 3, 7, 1, 5, 3]);
  });

  test('a screen that takes all the space is whole device pixels on the layout grid', () => {
    for (const [width, height, ratio] of [[1536, 694, 1.25], [1536, 694, 1.75], [700, 694, 2.5], [390, 760, 3]]) {
      const size = fitScreen(width, height, ratio);
      assert.ok(!Number.isInteger(size.factor), `${size.factor} at ${ratio}`);
      assert.ok(onGrid(size.width, ratio) && onGrid(size.height, ratio), `${size.width}x${size.height} at ${ratio}`);
      assert.equal(size.deviceWidth * 3, size.deviceHeight * 4);
    }
  });

  test('sits centred on whole device pixels, never above or left of its space', () => {
    const space = { left: 0.25, top: 36, width: 1000, height: 600 };
    for (const ratio of [1, 1.25, 1.5, 3]) {
      const at = centreOnDevicePixels(space, { width: 640, height: 480 }, ratio);
      assert.ok(Math.abs(at.left - 180) < 3 && Math.abs(at.top - 60) < 3, JSON.stringify(at));
      assert.ok(onGrid(space.left + at.left, ratio) && onGrid(space.top + at.top, ratio), `${JSON.stringify(at)} at ${ratio}`);
    }
    assert.deepEqual(centreOnDevicePixels({ left: 0, top: 0, width: 300, height: 200 }, { width: 640, height: 480 }, 1),
      { left: 0, top: 0 });
  });
});

describe('the table of programs', () => {
  const header = 'name\tkind\twhat\thelp\tkeys\tmouse\tasks\tpictures\trewind\ttouch';

  test('gives each program its lists and what the page needs to know', () => {
    const [game, console] = parsePrograms(header + '\n'
      + 'g\tgame\ta game\tkeys\tLeft Right Space\tyes\t-\tA.bmp B.bmp\tyes\tbuttons\n'
      + 'c\tconsole\ta sum\tasks for n\t-\t-\ttext\t-\t-\ttap\n');
    assert.deepEqual(game.keys, ['Left', 'Right', 'Space']);
    assert.deepEqual(game.pictures, ['A.bmp', 'B.bmp']);
    assert.equal(game.mouse, true);
    assert.equal(game.graphical, true);
    assert.equal(game.usesTerminal, false);
    assert.equal(game.rewinds, true);
    assert.equal(game.touchHelp, 'buttons');
    assert.deepEqual(console.keys, []);
    assert.equal(console.asks, 'text');
    assert.equal(console.usesTerminal, true);
    assert.equal(console.rewinds, false);
  });

  test('refuses what it cannot read', () => {
    for (const [text, why] of [
      ['name\tkind\n', /header/],
      [header + '\ng\tgame\ttoo few\n', /line 2: 3 cells/],
      [header + '\ng\tgames\tw\th\t-\t-\t-\t-\t-\tt\n', /unknown kind/],
      [header + '\ng\tdemo\tw\th\t-\t-\tnumbers\t-\t-\tt\n', /asks/],
      [header + '\ng\tdemo\tw\th\t-\t-\t-\t-\tno\tt\n', /rewind must be - or yes/],
    ]) assert.throws(() => parsePrograms(text), why);
  });
});

describe('the input handed to a woken copy', () => {
  test('spans the program time of its waits, to the target', () => {
    for (const [script, ms] of [
      ['# dosdeck: serpent rewound\nlive\n', 0],
      ['# dosdeck: serpent rewound\nwait 150\nkey Down\nwait 2.5\nkey p\nlive\n', 152.5],
      ['wait 0.000001\nmouse 1 2\nwait 999.999999\nlive\n', 1000],
      ['key wait\nwait 10\n', 10],
    ]) assert.ok(Math.abs(scriptSpanMs(script) - ms) < 1e-9, `${JSON.stringify(script)}: ${scriptSpanMs(script)}`);
  });
});

// A program's memory and the rest of it, as library.js's dosdeckMachine gives them.
function machineOver(memory) {
  const machine = {
    memory: () => memory,
    waiting: () => ({ stack: machine.stack, files: [...machine.files] }),
    waitAgain: (waiting) => { machine.stack = waiting.stack; },
    sameFiles: (waiting) => waiting.files.length === machine.files.length && waiting.files.every((f, i) => f === machine.files[i]),
    stack: 0,
    files: ['stdin'],
  };
  return machine;
}

const KIB64 = 65536;

describe('a copy of the program', () => {
  test('puts back every byte and the wait, over later writes, growth and cleared pages', () => {
    let memory = new Uint8Array(4 * KIB64);
    const machine = machineOver(memory);
    memory[5] = 1;
    memory[2 * KIB64 + 7] = 2;
    machine.stack = 1000;
    const copy = keepCopy(machine, null);
    const expected = Uint8Array.from(memory);
    memory[5] = 9;                 // a page changed
    memory[KIB64 + 3] = 4;         // a page of zeros written
    memory.fill(0, 2 * KIB64, 3 * KIB64);  // a page cleared
    machine.stack = 2000;
    const grown = new Uint8Array(6 * KIB64);  // the memory grown since
    grown.set(memory);
    grown[5 * KIB64 + 1] = 8;
    memory = grown;
    machine.memory = () => memory;
    putBack(machine, copy);
    assert.deepEqual(memory.subarray(0, expected.length), expected);
    assert.ok(memory.subarray(expected.length).every((byte) => byte === 0), 'the grown part is as it was: unused');
    assert.equal(machine.stack, 1000);
  });

  test('shares the pages that did not change with the copy before, and keeps none of zeros', () => {
    const memory = new Uint8Array(8 * KIB64);
    const machine = machineOver(memory);
    memory.fill(1, 0, 3 * KIB64);
    const first = keepCopy(machine, null);
    memory[KIB64] = 2;
    const second = keepCopy(machine, first);
    assert.equal(second.pages[0], first.pages[0]);
    assert.notEqual(second.pages[1], first.pages[1]);
    assert.equal(second.pages[2], first.pages[2]);
    assert.equal(bytesKept([first, second]), 5 * KIB64, 'three pages of ones, the changed one, and one page for all the zeros');
  });

  test('wakes only while the program has the files it had', () => {
    const machine = machineOver(new Uint8Array(KIB64));
    const copy = keepCopy(machine, null);
    assert.ok(canWake(machine, copy));
    machine.files.push('recording');
    assert.ok(!canWake(machine, copy));
  });
});

// library.js, as emscripten's compiler reads it, with its compile-time parts left out.
function runtimeCheck(runtime) {
  let library = null;
  const source = fs.readFileSync(new URL('../../platform/hosts/web/library.js', import.meta.url), 'utf8')
    .replace(/\{\{\{[^}]*\}\}\}/g, '0');
  new Function('mergeInto', 'LibraryManager', source)((target, added) => { library = added; }, { library: {} });
  const names = Object.keys(runtime);
  return new Function(...names, `return (${library.$dosdeckRuntimeMissing})();`)(...names.map((name) => runtime[name]));
}

describe('the start-up check of the runtime', () => {
  const sound = () => ({
    Asyncify: { handleSleep() {}, currData: null },
    stackSave() {},
    stackRestore() {},
    TTY: { default_tty_ops: { put_char() {} }, default_tty1_ops: { put_char() {} } },
    SYSCALLS: { calculateAt() {} },
    PATH_FS: { resolve() {} },
    FS: { ErrnoError: function ErrnoError() {}, streams: [] },
    dosdeckFileSizesKept: () => true,
  });

  test('passes a runtime that has every part', () => {
    assert.deepEqual(runtimeCheck(sound()), []);
  });

  test('names each part a runtime lacks', () => {
    for (const [spoil, name] of [
      [(r) => { delete r.Asyncify.currData; }, 'Asyncify.currData'],
      [(r) => { delete r.Asyncify.handleSleep; }, 'Asyncify.handleSleep'],
      [(r) => { r.stackRestore = undefined; }, 'stackRestore'],
      [(r) => { r.TTY.default_tty_ops = undefined; }, 'TTY.default_tty_ops'],
      [(r) => { r.TTY.default_tty1_ops.put_char = null; }, 'TTY.default_tty1_ops'],
      [(r) => { r.SYSCALLS.calculateAt = undefined; }, 'SYSCALLS.calculateAt'],
      [(r) => { r.FS.streams = new Map(); }, 'FS.streams'],
      [(r) => { r.dosdeckFileSizesKept = () => false; }, 'FSNode.usedBytes'],
    ]) {
      const runtime = sound();
      spoil(runtime);
      assert.deepEqual(runtimeCheck(runtime), [name]);
    }
  });
});
