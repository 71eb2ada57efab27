#!/usr/bin/env python3
"""How long F9 takes to bring a 10-minute session back on the screen, under Xvfb.

Each program starts from a script of ten minutes of play that ends in `live`
(which is what a rewind starts the program with), and is rewound with F9 once
it plays live. A key is typed into the new window as soon as it appears; the
program reads it once its replay is over and it plays live again, and that
key ends it. The time from F9 to the end is an upper bound of the rewind's.

    tools/bench_rewind.py BIN_DIR PICTURES_DIR [ROUNDS]
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "platform", "testing"))
from xwindow import find_window, next_mapped_window, private_display, require, xdotool  # noqa: E402

TEN_MINUTES_MS = 600_000


def picdial_session():
    """The clock, untouched for ten minutes."""
    return f"wait {TEN_MINUTES_MS}\nlive\n"


def tilepair_session():
    """The mouse moving over the board every 16 ms for ten minutes: 37,500 moves."""
    lines = []
    for i in range(TEN_MINUTES_MS // 16):
        lines += [f"mouse {100 + i * 7 % 400} {100 + i * 3 % 300}", "wait 16"]
    return "\n".join(lines + ["live"]) + "\n"


def one_rewind(program, session, display_name, env, cwd, key):
    with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False) as script:
        script.write(session)
    started = time.monotonic()
    process = subprocess.Popen([program], cwd=cwd, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.PIPE, text=True, env=dict(env, DOSDECK_INPUT=script.name))
    name = os.path.basename(program)
    window = find_window(env, name, process)
    time.sleep(1.0)  # well past the first replay
    xdotool(env, "windowfocus", "--sync", window)
    pressed = time.monotonic()
    window, shown = next_mapped_window(display_name, lambda: xdotool(env, "key", "F9"))
    xdotool(env, "windowfocus", window)
    xdotool(env, "key", key)
    process.wait(timeout=30)
    ended = time.monotonic()
    os.unlink(script.name)
    assert process.returncode == 0, process.stderr.read()
    return shown - pressed, ended - pressed, pressed - started


def main():
    bin_dir, pictures = os.path.abspath(sys.argv[1]), sys.argv[2]
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    require()
    with private_display("dosdeck-bench-rewind-") as (display_name, _, env):
        for name, session, key in [("picdial", picdial_session(), "space"), ("tilepair", tilepair_session(), "space")]:
            runs = [one_rewind(os.path.join(bin_dir, name), session, display_name, env, pictures, key) for _ in range(rounds)]
            window = statistics.median(r[0] for r in runs) * 1000
            back = statistics.median(r[1] for r in runs) * 1000
            worst = max(r[1] for r in runs) * 1000
            print(f"{name}: F9 to the new window {window:.0f} ms, to live play again (key read, program ended) "
                  f"median {back:.0f} ms, worst {worst:.0f} ms of {rounds}")


if __name__ == "__main__":
    main()
