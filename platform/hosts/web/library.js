// The page's side of web_page.h. Every call goes to the object the page hands
// the module as Module.dosdeckPage, which owns the canvas, the terminal, the
// input queues and drive C:.
mergeInto(LibraryManager.library, {
  // What the page's copies of a program rest on beyond its memory: parts of
  // this emscripten's runtime that it documents nowhere. The build takes only
  // the version this was written for (platform/CMakeLists.txt); here each part
  // is looked for before the program starts, so that a runtime whose parts
  // differ stops with their names instead of rewinding or writing drive C:
  // wrongly later.
  $dosdeckRuntimeMissing__deps: ['$TTY', '$Asyncify', '$FS', '$PATH_FS', '$SYSCALLS', '$dosdeckFileSizesKept'],
  $dosdeckRuntimeMissing: function () {
    var wanted = {
      'Asyncify.handleSleep': typeof Asyncify.handleSleep === 'function',
      'Asyncify.currData': 'currData' in Asyncify,
      'stackSave': typeof stackSave === 'function',
      'stackRestore': typeof stackRestore === 'function',
      'TTY.default_tty_ops': !!TTY.default_tty_ops && typeof TTY.default_tty_ops.put_char === 'function',
      'TTY.default_tty1_ops': !!TTY.default_tty1_ops && typeof TTY.default_tty1_ops.put_char === 'function',
      'SYSCALLS.calculateAt': typeof SYSCALLS.calculateAt === 'function',
      'PATH_FS.resolve': typeof PATH_FS.resolve === 'function',
      'FS.ErrnoError': typeof FS.ErrnoError === 'function',
      'FS.streams': Array.isArray(FS.streams),
    };
    var missing = Object.keys(wanted).filter(function (name) { return !wanted[name]; });
    if (missing.length === 0 && !dosdeckFileSizesKept()) missing.push('FSNode.usedBytes');
    return missing;
  },

  // Where a copy puts a file back, its size lies in its node.
  $dosdeckFileSizesKept__deps: ['$FS'],
  $dosdeckFileSizesKept: function () {
    var name = '/tmp/dosdeck-runtime-probe';
    FS.writeFile(name, 'abc');
    var stream = FS.open(name, 'r');
    var kept = stream.node.usedBytes === 3;
    FS.close(stream);
    FS.unlink(name);
    return kept;
  },

  dosdeck_web_attach__deps: ['$TTY', '$Asyncify', '$FS', '$dosdeckRuntimeMissing'],
  dosdeck_web_attach: function () {
    var missing = dosdeckRuntimeMissing();
    if (missing.length)
      throw new Error('this emscripten runtime is not the one the page was built for (' + {{{ JSON.stringify(EMSCRIPTEN_VERSION) }}} +
        '): it lacks ' + missing.join(', '));
    var page = Module['dosdeckPage'];
    // While the program waits, all it is lies in its memory, the C stack
    // pointer, the call stack saved for the wait and where its open files
    // stand: web/program_copy.js keeps copies of them to take the program
    // back to such a moment, and wakes it there.
    Module['dosdeckMachine'] = {
      memory: function () { return HEAPU8; },
      waiting: function () {
        return {
          stack: stackSave(),
          saved: Asyncify.currData,
          files: FS.streams.filter(Boolean).map(function (stream) {
            return { stream: stream, position: stream.position, size: stream.node.usedBytes };
          }),
        };
      },
      // Once the memory is as it was.
      waitAgain: function (waiting) {
        stackRestore(waiting.stack);
        Asyncify.currData = waiting.saved;
        waiting.files.forEach(function (file) {
          file.stream.position = file.position;
          if (file.size !== undefined) file.stream.node.usedBytes = file.size;
        });
      },
      // Whether the program's open files are still the ones it had then.
      sameFiles: function (waiting) {
        var streams = FS.streams.filter(Boolean);
        return streams.length === waiting.files.length &&
          waiting.files.every(function (file, i) { return file.stream === streams[i]; });
      },
      programMs: function () { return Module['_dosdeck_web_program_ms'](); },
    };
    // Byte by byte, unbuffered: the terminal sees prompts without a line end
    // and control sequences as they were written.
    TTY.default_tty_ops.put_char = function (tty, value) {
      if (value !== null) page.stdout(value);
    };
    TTY.default_tty_ops.flush = function () {};
    TTY.default_tty1_ops.put_char = function (tty, value) {
      if (value !== null) page.stderr(value);
    };
    TTY.default_tty1_ops.flush = function () {};
  },

  dosdeck_web_open: function (title) {
    Module['dosdeckPage'].open(UTF8ToString(title));
  },

  dosdeck_web_close: function () {
    Module['dosdeckPage'].close();
  },

  dosdeck_web_present: function (rgba) {
    Module['dosdeckPage'].present(HEAPU8.subarray(rgba, rgba + 640 * 480 * 4));
  },

  dosdeck_web_show_pointer: function (shown) {
    Module['dosdeckPage'].showPointer(shown !== 0);
  },

  dosdeck_web_next_event: function (fields, code, codeSize) {
    var event = Module['dosdeckPage'].nextEvent();
    if (!event) return 0;
    var numbers = event.numbers;
    for (var i = 0; i < 4; i++) HEAP32[(fields >> 2) + i] = numbers[i] | 0;
    stringToUTF8(event.code || '', code, codeSize);
    return 1;
  },

  dosdeck_web_read_stdin: function (buffer, size) {
    var bytes = Module['dosdeckPage'].readStdin(size);
    if (bytes === null) return -1;
    HEAPU8.set(bytes, buffer);
    return bytes.length;
  },

  dosdeck_web_set_raw: function (raw) {
    Module['dosdeckPage'].setRaw(raw !== 0);
  },

  dosdeck_web_start_over: function (script) {
    Module['dosdeckPage'].startOver(UTF8ToString(script));
  },

  dosdeck_web_now: function () {
    return Module['dosdeckPage'].now();
  },

  // Copies of the program, kept and woken by the page's Copies (copies.js):
  // both calls give the thread back, so that the page sees the program
  // whole, with no compiled code running.
  dosdeck_web_keep_copy__deps: ['$Asyncify'],
  dosdeck_web_keep_copy: function (id) {
    return Asyncify.handleSleep(function (wakeUp) {
      Module['dosdeckPage'].keepCopy(id, wakeUp);
    });
  },

  dosdeck_web_wake_copy__deps: ['$Asyncify'],
  dosdeck_web_wake_copy: function (id, input) {
    var script = UTF8ToString(input);
    return Asyncify.handleSleep(function (wakeUp) {
      if (!Module['dosdeckPage'].wakeCopy(id, script)) wakeUp(0);
    });
  },

  dosdeck_web_drop_copy: function (id) {
    Module['dosdeckPage'].dropCopy(id);
  },

  dosdeck_web_handed_size: function () {
    return lengthBytesUTF8(Module['dosdeckPage'].handedInput()) + 1;
  },

  dosdeck_web_take_handed: function (buffer, size) {
    stringToUTF8(Module['dosdeckPage'].takeHandedInput(), buffer, size);
  },

  dosdeck_web_wait__deps: ['$Asyncify'],
  dosdeck_web_wait: function (milliseconds) {
    return Asyncify.handleSleep(function (wakeUp) {
      Module['dosdeckPage'].sleep(milliseconds, wakeUp);
    });
  },

  // The program's open() (open or openat, whichever the C library calls). A
  // file on drive C: lives in the browser's storage, which all the site's
  // tabs share: the page reads it from there and holds the tabs' lock on it
  // until it is closed, which may mean waiting.
  $dosdeckOpen__deps: ['$FS', '$PATH_FS', '$Asyncify'],
  $dosdeckOpen: function (name, flags, mode) {
    var page = Module['dosdeckPage'];
    try {
      name = PATH_FS.resolve(name);
      if (!page.holdsFile(name)) return FS.open(name, flags, mode).fd;
    } catch (e) {
      if (!(e instanceof FS.ErrnoError)) throw e;
      return -e.errno;
    }
    return Asyncify.handleSleep(function (wakeUp) {
      page.openFile(name, flags, mode).then(wakeUp, function (error) {
        page.stderrText('drive C: ' + error);
        wakeUp(-{{{ cDefine('EIO') }}});
      });
    });
  },

  __syscall_open__deps: ['$dosdeckOpen'],
  __syscall_open: function (path, flags, varargs) {
    return dosdeckOpen(UTF8ToString(path), flags, varargs ? HEAP32[varargs >> 2] : 0);
  },

  __syscall_openat__deps: ['$dosdeckOpen', '$SYSCALLS'],
  __syscall_openat: function (dirfd, path, flags, varargs) {
    var name;
    try {
      name = SYSCALLS.calculateAt(dirfd, UTF8ToString(path));
    } catch (e) {
      if (!(e instanceof FS.ErrnoError)) throw e;
      return -e.errno;
    }
    return dosdeckOpen(name, flags, varargs ? HEAP32[varargs >> 2] : 0);
  },

  // The program's rename() and remove() (rename or renameat, unlink, rmdir
  // or unlinkat, whichever the C library calls). Where a name is on drive
  // C:, the page makes the change in the browser's storage as well, under
  // the lock that open() takes, so no tab keeps a file under its old name.
  $dosdeckChange__deps: ['$FS', '$PATH_FS', '$Asyncify'],
  $dosdeckChange: function (operation, names) {
    var page = Module['dosdeckPage'];
    try {
      names = names.map(function (name) { return PATH_FS.resolve(name); });
      if (!names.some(function (name) { return page.holdsFile(name); })) {
        if (operation === 'rename') FS.rename(names[0], names[1]);
        else if (operation === 'unlink') FS.unlink(names[0]);
        else FS.rmdir(names[0]);
        return 0;
      }
    } catch (e) {
      if (!(e instanceof FS.ErrnoError)) throw e;
      return -e.errno;
    }
    return Asyncify.handleSleep(function (wakeUp) {
      page.changeFile(operation, names).then(wakeUp, function (error) {
        page.stderrText('drive C: ' + error);
        wakeUp(-{{{ cDefine('EIO') }}});
      });
    });
  },

  // A name relative to a folder's descriptor, or the negative errno.
  $dosdeckNameAt__deps: ['$FS', '$SYSCALLS'],
  $dosdeckNameAt: function (dirfd, path) {
    try {
      return SYSCALLS.calculateAt(dirfd, UTF8ToString(path));
    } catch (e) {
      if (!(e instanceof FS.ErrnoError)) throw e;
      return -e.errno;
    }
  },

  __syscall_rename__deps: ['$dosdeckChange'],
  __syscall_rename: function (from, to) {
    return dosdeckChange('rename', [UTF8ToString(from), UTF8ToString(to)]);
  },

  __syscall_renameat__deps: ['$dosdeckChange', '$dosdeckNameAt'],
  __syscall_renameat: function (fromDirfd, from, toDirfd, to) {
    var names = [dosdeckNameAt(fromDirfd, from), dosdeckNameAt(toDirfd, to)];
    for (var i = 0; i < 2; i++) if (typeof names[i] === 'number') return names[i];
    return dosdeckChange('rename', names);
  },

  __syscall_unlink__deps: ['$dosdeckChange'],
  __syscall_unlink: function (path) {
    return dosdeckChange('unlink', [UTF8ToString(path)]);
  },

  __syscall_rmdir__deps: ['$dosdeckChange'],
  __syscall_rmdir: function (path) {
    return dosdeckChange('rmdir', [UTF8ToString(path)]);
  },

  __syscall_unlinkat__deps: ['$dosdeckChange', '$dosdeckNameAt'],
  __syscall_unlinkat: function (dirfd, path, flags) {
    var name = dosdeckNameAt(dirfd, path);
    if (typeof name === 'number') return name;
    if (flags === 0) return dosdeckChange('unlink', [name]);
    if (flags === {{{ cDefine('AT_REMOVEDIR') }}}) return dosdeckChange('rmdir', [name]);
    return -{{{ cDefine('EINVAL') }}};
  },
});
