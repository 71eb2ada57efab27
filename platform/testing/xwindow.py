"""What the window tests share: a private X server, finding a program's
window, closing it as a window manager would, and ImageMagick's tools."""
import argparse
import contextlib
import os
import shutil
import subprocess
import sys
import tempfile
import time

SKIP = 77
# The screen's sixteen colours, as a window shows them.
VGA = [(0, 0, 0), (0, 0, 170), (0, 170, 0), (0, 170, 170), (170, 0, 0), (170, 0, 170), (170, 85, 0),
       (170, 170, 170), (85, 85, 85), (85, 85, 255), (85, 255, 85), (85, 255, 255), (255, 85, 85),
       (255, 85, 255), (255, 255, 85), (255, 255, 255)]
# Knows ImageMagick by what it says it is, not by the name convert.
IMAGEMAGICK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "imagemagick")


def bench_arguments(prog, doc, program):
    """BIN_DIR [SECONDS] [ROUNDS] of a window benchmark (defaults 10 and 3),
    refused with its usage line and status 2 where BIN_DIR holds no program
    or a number is not above 0; --help says what the benchmark does."""
    def positive(kind):
        def parse(text):
            try:
                value = kind(text)
            except ValueError:
                value = None
            if value is None or not value > 0:
                raise argparse.ArgumentTypeError(f"{'a whole number' if kind is int else 'a number'} above 0, not '{text}'")
            return value
        return parse

    parser = argparse.ArgumentParser(prog=prog, description=doc.split("\n\n")[0])
    parser.add_argument("bin_dir", metavar="BIN_DIR", help="the built programs, e.g. build/bin")
    parser.add_argument("seconds", metavar="SECONDS", nargs="?", type=positive(float), default=10.0,
                        help="how long each case measures (default 10)")
    parser.add_argument("rounds", metavar="ROUNDS", nargs="?", type=positive(int), default=3,
                        help="rounds of each case, the median counts (default 3)")
    options = parser.parse_args()
    if not os.access(os.path.join(options.bin_dir, program), os.X_OK):
        parser.error(f"no {program} in {options.bin_dir}: name the folder of the built programs")
    return os.path.abspath(options.bin_dir), options.seconds, options.rounds


def skip(why):
    print("skipped:", why)
    sys.exit(SKIP)


def require(imagemagick=False):
    """Skips the test, naming what is missing, unless Xvfb, xdotool, python3-xlib and, if asked for,
    ImageMagick are installed."""
    missing = [tool for tool in ("Xvfb", "xdotool") if not shutil.which(tool)]
    try:
        import Xlib.display  # noqa: F401
    except ImportError:
        missing.append("python3-xlib")
    if imagemagick and subprocess.run([IMAGEMAGICK], capture_output=True).returncode != 0:
        missing.append("ImageMagick")
    if len(missing) == 1:
        skip(f"{missing[0]} is not installed")
    if missing:
        skip(f"{', '.join(missing[:-1])} and {missing[-1]} are not installed")


def image_magick(tool, *args):
    """The command that runs ImageMagick's convert, identify or import with args."""
    return [IMAGEMAGICK, tool, *map(str, args)]


@contextlib.contextmanager
def private_display(prefix):
    """A private X server and a scratch folder for one test, both gone at the
    end. Gives the display's name, the folder, and the environment for the
    programs: none of the caller's DOSDECK_ settings, drive C: in the folder."""
    server, name = start_xvfb()
    folder = tempfile.mkdtemp(prefix=prefix)
    try:
        env = {k: v for k, v in os.environ.items() if not k.startswith("DOSDECK_")}
        env.update(DISPLAY=name, DOSDECK_DRIVE_C=os.path.join(folder, "c"))
        yield name, folder, env
    finally:
        server.terminate()
        server.wait()
        shutil.rmtree(folder, ignore_errors=True)


def start_xvfb():
    """An Xvfb on a display it picks itself, so that tests running at once never share one. It
    keeps its state when its last client leaves (-noreset): a server that resets then refuses
    the next program's window for a moment, which SDL takes for no display at all."""
    reader, writer = os.pipe()
    log = tempfile.TemporaryFile()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(writer), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                               "-noreset"],
                              stdout=subprocess.DEVNULL, stderr=log, pass_fds=(writer,))
    os.close(writer)
    with os.fdopen(reader) as announced:
        number = announced.readline().strip()
    if not number:
        server.kill()
        server.wait()
        log.seek(0)
        raise AssertionError(f"Xvfb is installed but did not start: {log.read().decode(errors='replace')}")
    log.close()
    return server, f":{number}"


def xdotool(env, *args):
    return subprocess.run(["xdotool", *map(str, args)], env=env, check=True, capture_output=True, text=True).stdout


def find_window(env, name, process):
    """The window of the program that process runs; its errors if it ends first."""
    for _ in range(200):
        found = subprocess.run(["xdotool", "search", "--name", f"^{name}$"], env=env,
                               capture_output=True, text=True).stdout.split()
        if found:
            return int(found[0])
        if process.poll() is not None:
            errors = process.stderr.read() if process.stderr else ""
            raise AssertionError(f"{name} ended with status {process.returncode} before its window appeared: {errors}")
        time.sleep(0.05)
    raise AssertionError(f"no window named {name} appeared")


def close_window(display_name, window):
    from Xlib import X, display, protocol
    x = display.Display(display_name)
    target = x.create_resource_object("window", window)
    message = protocol.event.ClientMessage(
        window=target, client_type=x.intern_atom("WM_PROTOCOLS"),
        data=(32, [x.intern_atom("WM_DELETE_WINDOW"), X.CurrentTime, 0, 0, 0]))
    target.send_event(message, event_mask=X.NoEventMask)
    x.flush()


def next_mapped_window(display_name, act, timeout=10):
    """Does act() and gives the next top-level window mapped after it, and when.
    A program started afresh may get the very window id its earlier run had."""
    from Xlib import X, display
    x = display.Display(display_name)
    x.screen().root.change_attributes(event_mask=X.SubstructureNotifyMask)
    x.sync()
    act()
    deadline = time.monotonic() + timeout
    try:
        while time.monotonic() < deadline:
            if not x.pending_events():
                time.sleep(0.001)
                continue
            event = x.next_event()
            if event.type == X.MapNotify:
                return event.window.id, time.monotonic()
        raise AssertionError("no window was mapped")
    finally:
        x.close()


class MapWatch:
    """X's notices of top-level windows mapped, unmapped or destroyed while it
    is open, as (kind, window id) pairs: what a user would see as the window
    going away or a new one coming."""

    def __init__(self, display_name, window=None):
        from Xlib import X, display
        self._x = display.Display(display_name)
        self._kinds = {X.MapNotify: "map", X.UnmapNotify: "unmap", X.DestroyNotify: "destroy",
                       X.CreateNotify: "create"}
        self._x.screen().root.change_attributes(event_mask=X.SubstructureNotifyMask)
        if window:  # inside a window manager's frame too
            self._x.create_resource_object("window", window).change_attributes(event_mask=X.StructureNotifyMask)
        self._x.sync()
        self.seen = []

    def collect(self):
        """The notices that came so far."""
        self._x.sync()
        while self._x.pending_events():
            event = self._x.next_event()
            if event.type in self._kinds:
                self.seen.append((self._kinds[event.type], event.window.id))
        return self.seen

    def close(self):
        self._x.close()


@contextlib.contextmanager
def window_stays(display_name, window=None, during="across F9"):
    """Fails unless no top-level window was mapped, unmapped, made or destroyed
    while the body ran."""
    watch = MapWatch(display_name, window)
    try:
        yield
        notices = watch.collect()
    finally:
        watch.close()
    assert not notices, f"the window went away or another came {during}: {notices}"


class DamageWatch:
    """X's damage notices of a window: each comes when what it shows changes."""

    def __init__(self, display_name, window):
        from Xlib import display
        from Xlib.ext import damage
        self._x = display.Display(display_name)
        self._x.damage_query_version()
        self._x.create_resource_object("window", window).damage_create(damage.DamageReportRawRectangles)
        self._x.sync()

    def next(self, timeout=60):
        """Until the window's content next changes; false if it never does within the timeout."""
        import select
        deadline = time.monotonic() + timeout
        while True:
            while self._x.pending_events():
                if type(self._x.next_event()).__name__ == "DamageNotify":  # the class Xlib loaded for itself
                    return True
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self._x.fileno()], [], [], left)[0]:
                return False

    def close(self):
        self._x.close()


def wait_for_window_manager(display_name, timeout=60):
    """Until a window manager has said it runs (_NET_SUPPORTING_WM_CHECK on the root window)."""
    import select
    from Xlib import X, display
    x = display.Display(display_name)
    try:
        root = x.screen().root
        root.change_attributes(event_mask=X.PropertyChangeMask)
        check = x.intern_atom("_NET_SUPPORTING_WM_CHECK")
        deadline = time.monotonic() + timeout
        while root.get_full_property(check, X.AnyPropertyType) is None:
            x.sync()
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError("no window manager started")
            while x.pending_events():
                x.next_event()
            select.select([x.fileno()], [], [], left)
    finally:
        x.close()


def _viewable(x, window):
    """Whether the window and every window it lies in are mapped; a window gone meanwhile is not."""
    from Xlib import X, error
    try:
        return x.create_resource_object("window", window).get_attributes().map_state == X.IsViewable
    except error.XError:
        return False


def window_of_process(display_name, env, process, name, timeout=60):
    """The window named name of this process (its _NET_WM_PID), when several programs of one name run at
    once, once it is viewable, so that it can be given the focus: looked for again each time a window is
    mapped; its errors if the process ends first."""
    import select
    from Xlib import X, display
    x = display.Display(display_name)
    try:
        x.screen().root.change_attributes(event_mask=X.SubstructureNotifyMask | X.PropertyChangeMask)
        x.sync()
        deadline = time.monotonic() + timeout
        while True:
            found = subprocess.run(["xdotool", "search", "--all", "--pid", str(process.pid), "--name", f"^{name}$"],
                                   env=env, capture_output=True, text=True).stdout.split()
            viewable = [int(window) for window in found if _viewable(x, int(window))]
            if viewable:
                return viewable[0]
            if process.poll() is not None:
                errors = process.stderr.read() if process.stderr else ""
                raise AssertionError(f"{name} ended with status {process.returncode} before its window appeared: {errors}")
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError(f"no window of process {process.pid}")
            while x.pending_events():
                x.next_event()
            select.select([x.fileno()], [], [], min(left, 1))
    finally:
        x.close()
