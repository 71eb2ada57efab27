#!/usr/bin/python3
"""How much slower the fast part of a resume or rewind runs in a window than
headless, under Xvfb.

The part of a script before its `live` plays as fast as the machine allows
on any host; that is how a resumed or rewound session comes back. Each
session, ending in `live`, is played from the start to its live point, in a
window and headless, at two lengths of program time; the difference between
the two lengths is the cost of that much more fast part, with the start-up,
the window's opening and the end alike in both taken off. Each run is timed
from the program's start to its end, so that reading and parsing the script
counts in both. Headless, the program ends at the live point (live input
from an empty standard input). In a window, Esc and Space are typed every
millisecond from the window's mapping on, and the program ends on the first
pair that it reads live, a millisecond or two after the live point.
Each game is played with input as a player gives it, where the fast part
lasts only tens of milliseconds headless and the ratio varies from run to
run (the milliseconds the window adds tell more), and with dense input (a
mouse move every half millisecond, a key every millisecond), where it lasts
some hundreds, well above the noise of a run.
Median of ROUNDS; the cases take turns.

With --before, the programs of OLD_BIN_DIR take turns with those of
BIN_DIR in each round, and both are reported.

    tools/bench_window_replay.py [--before OLD_BIN_DIR] BIN_DIR PICTURES_DIR [ROUNDS]
"""
import argparse
import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "platform", "testing"))
from xwindow import next_mapped_window, private_display, require  # noqa: E402

TYPING_INTERVAL = 0.001


def tilepair_session(step_ms):
    """The mouse moving over the board every step (the game's time runs out at 120 s)."""
    def session(length_ms):
        lines = []
        for i in range(int(length_ms / step_ms)):
            lines += [f"mouse {100 + i * 7 % 400} {100 + i * 3 % 300}", f"wait {step_ms:g}"]
        return "\n".join(lines) + "\n"
    return session


def blockfall_session(step_ms):
    """The game started, then a block moved left, right or turned every step (the stack reaches
    the top after about 80 s)."""
    def session(length_ms):
        lines = ["wait 500", "key p"]
        moves = ["Left", "Right", "Up", "Right", "Left"]
        for i in range(int(length_ms / step_ms)):
            lines += [f"wait {step_ms:g}", f"key {moves[i % len(moves)]}"]
        return "\n".join(lines) + "\n"
    return session


# Each program's two lengths, both before its game ends by itself, with input
# as a player gives it and dense, every half millisecond or millisecond.
SESSIONS = [("tilepair", "a move every 16 ms", tilepair_session(16), (10_000, 110_000)),
            ("tilepair", "a move every 0.5 ms", tilepair_session(0.5), (10_000, 110_000)),
            ("blockfall", "a key every 300 ms", blockfall_session(300), (10_000, 60_000)),
            ("blockfall", "a key every 1 ms", blockfall_session(1), (10_000, 60_000))]


class PairTyper:
    """Types Esc and Space into a window as `xdotool key --window` does (sent events), without a
    process for each pair; a window gone meanwhile is no error."""

    def __init__(self, display_name, window):
        from Xlib import X, XK, display, protocol
        self._x = display.Display(display_name)
        self._x.set_error_handler(lambda *_: None)
        self._window = self._x.create_resource_object("window", window)
        root = self._x.screen().root
        self._events = []
        for name in ("Escape", "space"):
            code = self._x.keysym_to_keycode(XK.string_to_keysym(name))
            for kind, mask in ((protocol.event.KeyPress, X.KeyPressMask), (protocol.event.KeyRelease, X.KeyReleaseMask)):
                self._events.append((kind(time=X.CurrentTime, root=root, window=self._window, same_screen=1,
                                          child=X.NONE, root_x=0, root_y=0, event_x=0, event_y=0, state=0,
                                          detail=code), mask))

    def type_pair(self):
        for event, mask in self._events:
            self._window.send_event(event, event_mask=mask, propagate=True)
        self._x.flush()

    def close(self):
        self._x.close()


def play(program, script, display_name, env, cwd, headless):
    """Seconds from the start to the end, and to the window's mapping (the start for headless)."""
    settings = dict(env, DOSDECK_INPUT=script)
    if headless:
        settings["DOSDECK_VIDEO"] = "headless"
    holder = []

    def start():
        holder.append(subprocess.Popen([program], cwd=cwd, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                       stderr=subprocess.PIPE, text=True, env=settings))
    started = time.monotonic()
    if headless:
        start()
        mapped = started
    else:
        window, mapped = next_mapped_window(display_name, start)
        typer = PairTyper(display_name, window)
        try:
            while holder[0].poll() is None:
                typer.type_pair()
                time.sleep(TYPING_INTERVAL)
        finally:
            typer.close()
    process = holder[0]
    process.wait(timeout=120)
    ended = time.monotonic()
    if process.returncode != 0:
        raise AssertionError(f"{program} ended with status {process.returncode}: {process.stderr.read()}")
    return ended - started, mapped - started


def report(name, input_kind, lengths, scripts, rounds, times, openings):
    median = {key: statistics.median(values) for key, values in times.items()}
    window = median[(scripts[1], False)] - median[(scripts[0], False)]
    alone = median[(scripts[1], True)] - median[(scripts[0], True)]
    seconds = (lengths[1] - lengths[0]) / 1000
    return (f"{name}, {input_kind}, {seconds:g} s of the fast part: window {window * 1000:.1f} ms, headless "
            f"{alone * 1000:.1f} ms: {window / alone:.2f}x (start to live, median of {rounds}: "
            + ", ".join(f"{'headless' if k[1] else 'window'} {lengths[scripts.index(k[0])] // 1000} s "
                        f"{v * 1000:.0f} ms" for k, v in median.items())
            + f"; the window mapped {statistics.median(openings) * 1000:.0f} ms after the start)")


def main():
    parser = argparse.ArgumentParser(description="The fast part of a resumed session in a window against headless.")
    parser.add_argument("bin_dir")
    parser.add_argument("pictures")
    parser.add_argument("rounds", type=int, nargs="?", default=5)
    parser.add_argument("--before", metavar="OLD_BIN_DIR", help="an older build's programs, taking turns with these")
    options = parser.parse_args()
    builds = [("after" if options.before else "", os.path.abspath(options.bin_dir))]
    if options.before:
        builds.append(("before", os.path.abspath(options.before)))
    pictures = os.path.abspath(options.pictures)
    rounds = options.rounds
    require()
    with private_display("dosdeck-bench-window-replay-") as (display_name, folder, env):
        for number, (name, input_kind, session, lengths) in enumerate(SESSIONS):
            scripts = []
            for length in lengths:
                scripts.append(os.path.join(folder, f"{number}-{name}-{length}.txt"))
                with open(scripts[-1], "w") as script:
                    script.write(session(length) + "live\n")
            cases = [(script, headless) for script in scripts for headless in (False, True)]
            times = {build: {case: [] for case in cases} for build in builds}
            openings = {build: [] for build in builds}
            for _ in range(rounds):
                for build in builds:
                    program = os.path.join(build[1], name)
                    for case in cases:
                        whole, opening = play(program, case[0], display_name, env, pictures, case[1])
                        times[build][case].append(whole)
                        if not case[1]:
                            openings[build].append(opening)
            for build in builds:
                print((f"{build[0]}: " if build[0] else "")
                      + report(name, input_kind, lengths, scripts, rounds, times[build], openings[build]),
                      flush=True)


if __name__ == "__main__":
    main()
