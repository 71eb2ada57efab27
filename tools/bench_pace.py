#!/usr/bin/python3
"""How closely the games keep their pace in a window under Xvfb: serpent's
step (0.150 s) and blockfall's row (0.650 s at the start), over SECONDS of
live play, median of ROUNDS.

A game's steps are counted out in program time (serpent steps every 600
polls of a 0.25 ms delay, blockfall's row falls every 1,300 polls of a
0.5 ms delay). The program is recorded (DOSDECK_RECORD), and the keys that
steer it are sent at known wall times; the recording gives the program time
at which each was handed over. The empty poll that follows a key has had no
delay since the poll before, so it is an idle step of 10 ms of program time
that counts no tick: the game's own time at a key is its program time less
10 ms for each key before it. The pace is the slope of the keys' wall times
against the game's own times, shown as seconds a step; a key is taken at
the next poll, so each is off by at most a poll and its own delivery (a few
ms, over a minute under 0.01 %). Program time against wall time is shown
too.

serpent is steered round a square in the middle of its board (a snake of two
cells, which grows only on food that lies on its path); blockfall's blocks
are moved left and right in turn so that they take a minute to stack up.
Each BIN_DIR (e.g. a build before a change and one after) is measured in
turn, round after round, so that the machine's load falls on all alike.

    tools/bench_pace.py [--seconds S] [--rounds R] BIN_DIR...
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "platform", "testing"))
from xwindow import find_window, private_display, require, xdotool  # noqa: E402

SERPENT_STEP_S = 0.150
BLOCKFALL_ROW_S = 0.650
# Steps of each side of serpent's square; the snake starts at (2, 2) heading
# right, on a board of 20 × 20 cells.
SERPENT_SIDE = 9
IDLE_STEP_S = 0.010


class Keys:
    """Sends keys to a window and keeps the wall time of each."""

    def __init__(self, env, window):
        self.env = env
        self.window = window
        self.sent = []

    def press(self, key):
        before = time.monotonic()
        xdotool(self.env, "key", "--window", self.window, key)
        self.sent.append((before + time.monotonic()) / 2)

    def at(self, wall, key):
        time.sleep(max(0.0, wall - time.monotonic()))
        self.press(key)


def key_times(recording):
    """The program time in seconds of each key line of a recording."""
    now_ms = 0.0
    times = []
    with open(recording) as lines:
        for line in lines:
            words = line.split()
            if words and words[0] == "wait":
                now_ms += float(words[1])
            elif words and words[0] == "key":
                times.append(now_ms / 1000)
    return times


def play_serpent(keys, seconds):
    # Down into the middle first, then round the square clockwise.
    start = time.monotonic()
    keys.press("Down")
    wall = start + 3 * SERPENT_STEP_S
    turns = ["Right", "Down", "Left", "Up"]
    i = 0
    while wall - start < seconds:
        keys.at(wall, turns[i % 4])
        wall += SERPENT_SIDE * SERPENT_STEP_S
        i += 1


def play_blockfall(keys, seconds):
    keys.press("p")
    start = time.monotonic()
    # Each block a few columns off the last: 0, 3 left, 3 right, ...
    moves = [[], ["Left"] * 3, ["Right"] * 3, ["Left"] * 5, ["Right"] * 5]
    i = 0
    while time.monotonic() - start < seconds:
        for key in moves[i % len(moves)]:
            keys.press(key)
        i += 1
        keys.at(min(start + seconds, time.monotonic() + 4 * BLOCKFALL_ROW_S * 3), "Up")
    keys.at(start + seconds, "p")


def one_round(bin_dir, name, env, folder, seconds):
    recording = os.path.join(folder, f"{name}.txt")
    settings = dict(env, DOSDECK_RECORD=recording)
    errors = open(os.path.join(folder, f"{name}.errors"), "w+")
    process = subprocess.Popen([os.path.join(bin_dir, name)], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=errors, env=settings)
    try:
        window = find_window(env, name, process)
        keys = Keys(env, window)
        (play_serpent if name == "serpent" else play_blockfall)(keys, seconds)
        time.sleep(0.3)
        if process.poll() is not None:
            raise AssertionError(f"{name} ended during play (status {process.returncode})")
    finally:
        # The recording has each event on file as it is written.
        process.kill()
        process.wait()
        errors.seek(0)
        sys.stderr.write(errors.read())
        errors.close()
    program = key_times(recording)
    wall = keys.sent
    if len(program) != len(wall):
        raise AssertionError(f"{name}: {len(wall)} keys sent, {len(program)} recorded")
    # Slopes over all the keys: each key's own delay, up to a poll, averages
    # out.
    own_time = [at - IDLE_STEP_S * i for i, at in enumerate(program)]
    pace = statistics.linear_regression(own_time, wall).slope
    return pace, statistics.linear_regression(program, wall).slope


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--seconds", type=float, default=60)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--games", default="serpent,blockfall")
    parser.add_argument("bin_dirs", nargs="+")
    args = parser.parse_args()
    require()
    games = args.games.split(",")
    results = {(d, g): [] for d in args.bin_dirs for g in games}
    with private_display("dosdeck-bench-pace-") as (_, folder, env):
        for _ in range(args.rounds):
            for game in games:
                for bin_dir in args.bin_dirs:
                    pace, against_program = one_round(os.path.abspath(bin_dir), game, env, folder, args.seconds)
                    results[(bin_dir, game)].append((pace, against_program))
                    print(f"  {bin_dir} {game}: wall against the game's time {pace:.5f}, against program time "
                          f"{against_program:.5f}", file=sys.stderr, flush=True)
    for bin_dir in args.bin_dirs:
        for game in games:
            ratios = [r[0] for r in results[(bin_dir, game)]]
            nominal = SERPENT_STEP_S if game == "serpent" else BLOCKFALL_ROW_S
            what = "a step" if game == "serpent" else "a row"
            each = ", ".join(f"{nominal * r:.5f}" for r in ratios)
            median = statistics.median(ratios)
            against_program = statistics.median(r[1] for r in results[(bin_dir, game)])
            print(f"{bin_dir} {game}: {nominal * median:.5f} s {what} ({(median - 1) * 100:+.2f} %), "
                  f"median of {len(ratios)} runs of {args.seconds:g} s: {each}; wall time against program "
                  f"time {against_program:.5f}")


if __name__ == "__main__":
    main()
