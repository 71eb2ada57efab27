// The page's side of web_page.h. Every call goes to the object the page hands
// the module as Module.dosdeckPage, which owns the canvas, the terminal, the
// input queues and drive C:.
mergeInto(LibraryManager.library, {
  dosdeck_web_attach__deps: ['$TTY'],
  dosdeck_web_attach: function () {
    var page = Module['dosdeckPage'];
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
});
