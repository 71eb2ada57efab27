// The page: lists the programs, or plays the one named in ?program=NAME.
//
// A program is a module of its own (programs/NAME.js and .wasm). The page
// hands it an object, Module.dosdeckPage, that the platform's browser
// backend calls: frames for the canvas, bytes for the terminal, input
// events, typed standard input, and the waits that give the browser its
// thread back until the deadline or the next input.
(function () {
  'use strict';

  const SCREEN_WIDTH = 640;
  const SCREEN_HEIGHT = 480;
  const EVENT = { key: 1, move: 2, button: 3, quit: 4 };
  const MODIFIER = { shift: 1, ctrl: 2, alt: 4, capsLock: 8, numLock: 16 };
  // Keys the programs use, which the browser must not act on meanwhile.
  const PROGRAM_KEYS = new Set([
    'Escape', 'ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'Space', 'Enter', 'NumpadEnter', 'Tab',
    'Backspace', 'Home', 'End', 'PageUp', 'PageDown', 'Insert', 'Delete',
    'F1', 'F2', 'F3', 'F4', 'F5', 'F6', 'F7', 'F8', 'F9', 'F10',
  ]);
  // The text screen's colours, as a VGA shows them.
  const TERMINAL_THEME = {
    background: '#000000', foreground: '#aaaaaa', cursor: '#aaaaaa',
    black: '#000000', blue: '#0000aa', green: '#00aa00', cyan: '#00aaaa',
    red: '#aa0000', magenta: '#aa00aa', yellow: '#aa5500', white: '#aaaaaa',
    brightBlack: '#555555', brightBlue: '#5555ff', brightGreen: '#55ff55', brightCyan: '#55ffff',
    brightRed: '#ff5555', brightMagenta: '#ff55ff', brightYellow: '#ffff55', brightWhite: '#ffffff',
  };
  const FILES = {
    input: '/session/input.txt',
    recording: '/session/recording.txt',
    run: '/run',
    driveC: '/drive_c',
  };
  // What a program leaves on drive C: for the user to take away.
  const OUTPUTS = [
    { path: ['tc', 'SCREEN.BMP'], download: 'SCREEN.BMP', label: 'SCREEN.BMP' },
    { path: ['tc', 'mycode', 'gauss.txt'], download: 'gauss.txt', label: 'gauss.txt' },
  ];

  const params = new URLSearchParams(location.search);
  const byId = (id) => document.getElementById(id);

  function showMessage(text, isNote) {
    const message = byId('message');
    message.textContent = text;
    message.classList.toggle('note', !!isNote);
    message.hidden = false;
    byId('player').hidden = false;
  }

  function listPrograms() {
    const rows = byId('programs').querySelector('tbody');
    for (const program of window.DOSDECK_PROGRAMS) {
      const row = rows.insertRow();
      const link = document.createElement('a');
      link.href = 'index.html?program=' + encodeURIComponent(program.name);
      link.textContent = program.name;
      row.insertCell().append(link);
      row.insertCell().textContent = program.what;
      row.insertCell().textContent = program.keys;
    }
    byId('index').hidden = false;
  }

  // Standard input: typed into the terminal (lines echoed and edited here,
  // as a terminal's line discipline does, unless the program reads keys), or
  // a text given whole, after which the input ends.
  class Stdin {
    constructor(terminal, wake) {
      this.terminal = terminal;
      this.wake = wake;
      this.bytes = [];
      this.line = '';
      this.raw = false;
      this.ended = false;
      this.given = false;
      this.encoder = new TextEncoder();
    }

    give(text) {
      this.given = true;
      this.push(text);
      this.ended = true;
    }

    take(max) {
      if (this.bytes.length === 0) return this.ended ? null : new Uint8Array(0);
      return Uint8Array.from(this.bytes.splice(0, max));
    }

    push(text) {
      for (const byte of this.encoder.encode(text)) this.bytes.push(byte);
      this.wake();
    }

    setRaw(raw) {
      // As a terminal leaving line mode: what was typed so far is readable.
      if (raw && !this.raw && this.line) {
        this.push(this.line);
        this.line = '';
      }
      this.raw = raw;
    }

    end() {
      this.ended = true;
      this.wake();
    }

    typed(data) {
      if (this.given || this.ended) return;
      if (this.raw) {
        this.push(data);
        return;
      }
      if (data.startsWith('\x1b')) return;  // cursor keys do not edit the line
      for (const c of data) this.edit(c);
    }

    typeLine(text) {
      for (const c of text + '\r') this.edit(c);
    }

    edit(c) {
      if (c === '\r' || c === '\n') {
        this.terminal.write('\r\n');
        this.push(this.line + '\n');
        this.line = '';
      } else if (c === '\x7f' || c === '\b') {
        if (this.line) {
          this.line = Array.from(this.line).slice(0, -1).join('');
          this.terminal.write('\b \b');
        }
      } else if (c === '\x04') {
        if (this.line) this.push(this.line);
        else this.end();
        this.line = '';
      } else if (c >= ' ') {
        this.line += c;
        this.terminal.write(c);
      }
    }
  }

  // The page as the program's backend sees it.
  class Page {
    constructor(program, options) {
      this.program = program;
      this.options = options;
      this.canvas = byId('canvas');
      this.context = this.canvas.getContext('2d');
      this.image = this.context.createImageData(SCREEN_WIDTH, SCREEN_HEIGHT);
      this.events = [];
      this.waker = null;
      this.turns = [];
      this.graphicsOpen = false;
      this.running = true;
      this.done = false;
      this.hash = null;
      this.errors = [];
      this.stderrLine = [];
      this.outBytes = [];
      this.decoder = new TextDecoder();
      this.terminal = new window.Terminal({ cols: 80, rows: 25, convertEol: true, cursorBlink: true, theme: TERMINAL_THEME });
      this.terminal.open(byId('terminal'));
      this.stdin = new Stdin(this.terminal, () => this.wake());
      this.channel = new MessageChannel();
      this.channel.port1.onmessage = () => this.runTurns();
      this.attachInput();
    }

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

    open(title) {
      this.graphicsOpen = true;
      byId('screen').hidden = false;
      byId('file-drop').hidden = true;
      byId('terminal').hidden = true;
      fitCanvas();
      this.canvas.focus();
    }

    close() {
      this.graphicsOpen = false;
    }

    present(rgba) {
      this.image.data.set(rgba);
      this.context.putImageData(this.image, 0, 0);
      if (window.dosdeckFirstFrameMs === undefined) window.dosdeckFirstFrameMs = performance.now();
    }

    showPointer(shown) {
      this.canvas.style.cursor = shown ? 'default' : 'none';
    }

    nextEvent() {
      return this.events.shift();
    }

    readStdin(max) {
      return this.stdin.take(max);
    }

    setRaw(raw) {
      this.stdin.setRaw(raw);
    }

    sleep(milliseconds, wakeUp) {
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
      } else {
        timer = setTimeout(fire, milliseconds);
      }
    }

    // The page's own side.

    wake() {
      if (this.waker) this.waker();
    }

    runTurns() {
      const turn = this.turns.shift();
      if (turn) turn();
    }

    push(kind, numbers, code) {
      if (!this.running) return;
      this.events.push({ numbers: [kind, ...numbers], code: code || '' });
      this.wake();
    }

    stop() {
      this.push(EVENT.quit, [0, 0, 0]);
      this.stdin.end();
    }

    flushStdout() {
      const bytes = Uint8Array.from(this.outBytes);
      this.outBytes = [];
      this.terminal.write(bytes);
      byId('stdout').textContent += this.decoder.decode(bytes, { stream: true });
    }

    stderrText(line) {
      const hash = /^screen sha256 ([0-9a-f]{64})$/.exec(line);
      if (hash) {
        this.hash = hash[1];
        return;
      }
      this.errors.push(line);
      this.terminal.write('\x1b[91m' + line + '\x1b[0m\r\n');
    }

    finished(status) {
      if (this.done) return;
      this.done = true;
      this.running = false;
      if (this.outBytes.length) this.flushStdout();
      if (this.stderrLine.length) this.stderr(10);
      document.title = this.hash ? 'done ' + this.hash : 'failed';
      byId('stop').disabled = true;
      if (status === 0) {
        showMessage(this.program.name + ' has ended.', true);
      } else {
        showMessage(this.program.name + ' ended with status ' + status
          + (this.errors.length ? ':\n' + this.errors.join('\n') : '.'));
      }
      this.offerDownloads();
      this.keepDriveC();
    }

    failed(what) {
      if (this.done) return;
      this.done = true;
      this.running = false;
      document.title = 'failed';
      showMessage(this.program.name + ' stopped: ' + what);
    }

    offerDownloads() {
      const FS = this.module && this.module.FS;
      if (!FS) return;
      for (const output of OUTPUTS) {
        const path = findFile(FS, FILES.driveC, output.path);
        if (path) addDownload(output.label, output.download, FS.readFile(path));
      }
      if (this.options.record && FS.analyzePath(FILES.recording).exists)
        addDownload('the recording', this.program.name + '-session.txt', FS.readFile(FILES.recording));
    }

    keepDriveC() {
      const FS = this.module && this.module.FS;
      if (!FS || !this.driveCKept) return;
      FS.syncfs(false, (error) => {
        if (error) showMessage('Drive C: could not be kept in this browser: ' + error, true);
      });
    }

    attachInput() {
      this.terminal.onData((data) => this.stdin.typed(data));
      this.terminal.attachCustomKeyEventHandler((event) => {
        if (event.type === 'keydown' && PROGRAM_KEYS.has(event.code)) event.preventDefault();
        return true;
      });
      document.addEventListener('keydown', (event) => this.keyDown(event));
      this.canvas.addEventListener('mousemove', (event) => this.pointerAt(event));
      this.canvas.addEventListener('mousedown', (event) => {
        if (event.button !== 0 && event.button !== 2) return;
        event.preventDefault();
        this.canvas.focus();
        this.pointerAt(event);
        this.push(EVENT.button, [event.button === 0 ? 0 : 1, 1, 0]);
      });
      window.addEventListener('mouseup', (event) => {
        if (event.button !== 0 && event.button !== 2) return;
        if (this.graphicsOpen) this.push(EVENT.button, [event.button === 0 ? 0 : 1, 0, 0]);
      });
      this.canvas.addEventListener('contextmenu', (event) => event.preventDefault());
    }

    keyDown(event) {
      if (!this.graphicsOpen || !this.running) return;
      if (event.target instanceof HTMLInputElement || byId('terminal').contains(event.target)) return;
      const plain = !event.ctrlKey && !event.metaKey;
      if (PROGRAM_KEYS.has(event.code) || event.altKey || (plain && event.key.length === 1)) event.preventDefault();
      const letter = /^[a-zA-Z]$/.test(event.key) ? event.key.charCodeAt(0) : 0;
      this.push(EVENT.key, [modifiersOf(event), letter, 0], event.code);
    }

    pointerAt(event) {
      if (!this.graphicsOpen) return;
      const box = this.canvas.getBoundingClientRect();
      const x = Math.floor((event.clientX - box.left) * SCREEN_WIDTH / box.width);
      const y = Math.floor((event.clientY - box.top) * SCREEN_HEIGHT / box.height);
      this.push(EVENT.move, [clamp(x, 0, SCREEN_WIDTH - 1), clamp(y, 0, SCREEN_HEIGHT - 1), 0]);
    }
  }

  function clamp(value, low, high) {
    return Math.min(high, Math.max(low, value));
  }

  function modifiersOf(event) {
    return (event.shiftKey ? MODIFIER.shift : 0) | (event.ctrlKey ? MODIFIER.ctrl : 0)
      | (event.altKey ? MODIFIER.alt : 0)
      | (event.getModifierState('CapsLock') ? MODIFIER.capsLock : 0)
      | (event.getModifierState('NumLock') ? MODIFIER.numLock : 0);
  }

  // The largest whole factor, in device pixels, that fits the window; a
  // window too small for one is fitted keeping the shape.
  function fitCanvas() {
    const canvas = byId('canvas');
    const ratio = window.devicePixelRatio || 1;
    const top = canvas.getBoundingClientRect().top + window.scrollY;
    const width = Math.max(1, document.documentElement.clientWidth - 24) * ratio;
    const height = Math.max(1, window.innerHeight - top - 12) * ratio;
    let scale = Math.floor(Math.min(width / SCREEN_WIDTH, height / SCREEN_HEIGHT));
    if (scale < 1) scale = Math.min(width / SCREEN_WIDTH, height / SCREEN_HEIGHT);
    canvas.style.width = (SCREEN_WIDTH * scale / ratio) + 'px';
    canvas.style.height = (SCREEN_HEIGHT * scale / ratio) + 'px';
  }

  // Files on drive C: match whatever their case, as on DOS.
  function findFile(FS, root, parts) {
    let path = root;
    for (const part of parts) {
      if (!FS.analyzePath(path).exists || !FS.isDir(FS.stat(path).mode)) return null;
      const name = FS.readdir(path).find((entry) => entry.toLowerCase() === part.toLowerCase());
      if (!name) return null;
      path += '/' + name;
    }
    return FS.isFile(FS.stat(path).mode) ? path : null;
  }

  function addDownload(label, fileName, bytes) {
    const link = document.createElement('a');
    link.className = 'download';
    link.href = URL.createObjectURL(new Blob([bytes]));
    link.download = fileName;
    link.textContent = 'Download ' + label;
    byId('downloads').append(link);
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
  async function gather(program) {
    const options = { record: params.get('record') === '1' };
    if (params.get('input')) options.script = await fetchText(params.get('input'), 'the input script');
    if (params.get('stdin')) options.stdin = await fetchText(params.get('stdin'), 'the standard input');
    if (params.get('time')) {
      if (!/^\d\d:\d\d:\d\d$/.test(params.get('time'))) throw new Error('time must be HH:MM:SS, not ' + params.get('time'));
      options.time = params.get('time');
    }
    if (options.record && options.script) throw new Error('A session played from a script cannot be recorded.');
    if (program.pictures) {
      options.pictures = {};
      for (const name of ['CELLS12.bmp', 'number.bmp']) options.pictures[name] = await fetchBytes('pictures/' + name);
    }
    return options;
  }

  function prepareFiles(module, page, options) {
    const FS = module.FS;
    const ENV = module.ENV;
    FS.mkdir('/session');
    FS.mkdir(FILES.run);
    for (const [name, bytes] of Object.entries(options.pictures || {})) FS.writeFile(FILES.run + '/' + name, bytes);
    FS.chdir(FILES.run);
    ENV.DOSDECK_SNAPSHOT_HASH = '1';
    ENV.DOSDECK_DRIVE_C = FILES.driveC;
    ENV.DOSDECK_VIDEO = options.script && params.get('speed') !== 'real' ? 'headless' : 'window';
    if (options.script !== undefined) {
      FS.writeFile(FILES.input, options.script);
      ENV.DOSDECK_INPUT = FILES.input;
    }
    if (options.time) ENV.DOSDECK_TIME = options.time;
    if (options.record) ENV.DOSDECK_RECORD = FILES.recording;
    if (options.stdin !== undefined) page.stdin.give(options.stdin);
    FS.mkdir(FILES.driveC);
    try {
      FS.mount(FS.filesystems.IDBFS, {}, FILES.driveC);
    } catch (error) {
      showMessage('Drive C: lives only as long as this page: ' + error, true);
      return;
    }
    module.addRunDependency('drive-c');
    FS.syncfs(true, (error) => {
      if (error) showMessage('Drive C: lives only as long as this page: ' + error, true);
      else page.driveCKept = true;
      module.removeRunDependency('drive-c');
    });
  }

  function offerFilePicking(page) {
    const drop = byId('file-drop');
    drop.hidden = false;
    const give = async (file) => {
      if (!page.module || page.graphicsOpen || !page.running) return;
      let bytes;
      try {
        bytes = new Uint8Array(await file.arrayBuffer());
      } catch (error) {
        showMessage('Could not open ' + file.name + ': ' + error.message);
        return;
      }
      const name = file.name.replace(/[\s\\/]+/g, '_');
      page.module.FS.writeFile(FILES.run + '/' + name, bytes);
      page.stdin.typeLine(name);
      page.terminal.focus();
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

  function showControls(page, program, options) {
    byId('controls').hidden = false;
    byId('restart').addEventListener('click', () => location.reload());
    byId('stop').addEventListener('click', () => page.stop());
    const record = byId('record');
    if (!program.graphics || options.script) return;
    record.hidden = false;
    if (options.record) {
      record.textContent = 'Stop and keep the recording';
      record.addEventListener('click', () => page.stop());
      return;
    }
    record.addEventListener('click', () => {
      const next = new URLSearchParams(location.search);
      next.set('record', '1');
      location.search = next.toString();
    });
  }

  function reportFaults(page) {
    window.addEventListener('error', (event) => {
      if (page.running) page.failed(event.message);
    });
    window.addEventListener('unhandledrejection', (event) => {
      if (page.running) page.failed(String(event.reason));
    });
  }

  async function play(name) {
    const program = window.DOSDECK_PROGRAMS.find((p) => p.name === name);
    byId('player').hidden = false;
    if (!program) {
      showMessage('There is no program called ' + name + '.');
      listPrograms();
      return;
    }
    document.title = 'dosdeck: ' + name;
    byId('now-playing').textContent = name + ' — ' + program.keys;
    let options;
    try {
      options = await gather(program);
    } catch (error) {
      document.title = 'failed';
      showMessage(error.message);
      return;
    }
    const page = new Page(program, options);
    showControls(page, program, options);
    reportFaults(page);
    if (program.opensFile && !options.stdin) offerFilePicking(page);
    page.terminal.focus();
    window.dosdeckPage = page;
    try {
      await loadScript('programs/' + name + '.js');
    } catch (error) {
      page.failed(error.message);
      return;
    }
    window.createDosdeckProgram({
      dosdeckPage: page,
      locateFile: (file) => 'programs/' + file,
      preRun: [(module) => {
        page.module = module;
        prepareFiles(module, page, options);
      }],
      onRuntimeInitialized: () => {
        page.module.ccall('main', 'number', [], [], { async: true })
          .then((status) => page.finished(status), (error) => page.failed(String(error)));
      },
      onAbort: (what) => page.failed(String(what)),
      // Only until the backend takes the streams over byte by byte.
      print: (text) => new TextEncoder().encode(text + '\n').forEach((byte) => page.stdout(byte)),
      printErr: (text) => page.stderrText(text),
    });
  }

  window.addEventListener('resize', () => {
    if (!byId('screen').hidden) fitCanvas();
  });
  if (params.get('program')) play(params.get('program'));
  else listPrograms();
})();
