#!/usr/bin/python3
"""How much slower the fast part of a resume or rewind runs in a window than
headless, under Xvfb.

The part of a script before its `live` plays as fast as the machine allows
on any host; that is how a resumed or rewound session comes back. Each
session, ending in `live`, is played from the start to its live point, in a
window and headless, at two lengths of program time. Headless, the program ends there (live
input from an empty standard input); in a window, Esc and Space are typed
again and again from the window's appearance on, and the first pair after
the live point ends it (a few ms late, alike at both lengths). The program opens its window
before it plays the script, so the window's time is counted from the
window's mapping to the program's end, and its opening is shown apart;
picdial with a script that is live at once gives what the key and the
window's closing cost on top, which is taken off.
Median of ROUNDS; the cases take turns.

    tools/bench_window_replay.py BIN_DIR PICTURES_DIR [ROUNDS]
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "platform", "testing"))
from xwindow import next_mapped_window, private_display, require  # noqa: E402



def tilepair_session(length_ms):
    """The mouse moving over the board every 16 ms (the game's time runs out at 120 s)."""
    lines = []
    for i in range(length_ms // 16):
        lines += [f"mouse {100 + i * 7 % 400} {100 + i * 3 % 300}", "wait 16"]
    return "\n".join(lines) + "\n"


def blockfall_session(length_ms):
    """The game started, then a block moved left, right or turned every 300 ms (the stack reaches
    the top after about 80 s)."""
    lines = ["wait 500", "key p"]
    moves = ["Left", "Right", "Up", "Right", "Left"]
    for i in range(length_ms // 300):
        lines += ["wait 300", f"key {moves[i % len(moves)]}"]
    return "\n".join(lines) + "\n"


# Each program's two lengths, both before its game ends by itself.
SESSIONS = [("tilepair", tilepair_session, (20_000, 110_000)), ("blockfall", blockfall_session, (10_000, 60_000))]


def play(program, script, display_name, env, cwd, headless):
    settings = dict(env, DOSDECK_INPUT=script)
    if headless:
        settings["DOSDECK_VIDEO"] = "headless"
    started = time.monotonic()
    holder = []

    def start():
        holder.append(subprocess.Popen([program], cwd=cwd, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                       stderr=subprocess.PIPE, text=True, env=settings))
    if headless:
        start()
        mapped = started
    else:
        window, mapped = next_mapped_window(display_name, start)
        # Keys typed while the script plays are not the program's: they are
        # typed again until one pair lands after the live point. The window
        # may close between the two keys.
        while holder[0].poll() is None:
            subprocess.run(["xdotool", "key", "--window", str(window), "Escape", "space"], env=env,
                           capture_output=True)
    process = holder[0]
    process.wait(timeout=120)
    if process.returncode != 0:
        raise AssertionError(f"{program} ended with status {process.returncode}: {process.stderr.read()}")
    ended = time.monotonic()
    return ended - mapped, mapped - started


def main():
    bin_dir, pictures = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    require()
    with private_display("dosdeck-bench-window-replay-") as (display_name, folder, env):
        for name, session, lengths in SESSIONS:
            program = os.path.join(bin_dir, name)
            scripts = []
            for length in lengths:
                scripts.append(os.path.join(folder, f"{name}-{length}.txt"))
                with open(scripts[-1], "w") as script:
                    script.write(session(length) + "live\n")
            runs = {(script, headless): [] for script in scripts for headless in (False, True)}
            for _ in range(rounds):
                for key, times in runs.items():
                    times.append(play(program, key[0], display_name, env, pictures, key[1])[0])
            median = {key: statistics.median(times) for key, times in runs.items()}
            window = median[(scripts[1], False)] - median[(scripts[0], False)]
            alone = median[(scripts[1], True)] - median[(scripts[0], True)]
            seconds = (lengths[1] - lengths[0]) / 1000
            print(f"{name}, {seconds:g} s of the fast part: window {window * 1000:.1f} ms, headless "
                  f"{alone * 1000:.1f} ms: {window / alone:.2f}x (to live from the start, median of {rounds}: "
                  + ", ".join(f"{'headless' if k[1] else 'window'} {lengths[scripts.index(k[0])] // 1000} s "
                              f"{v * 1000:.0f} ms" for k, v in median.items()) + ")")

if __name__ == "__main__":
    main()
