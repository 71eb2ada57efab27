#!/usr/bin/python3
"""How closely the games keep their pace in a window under Xvfb: serpent's
step (0.150 s) and blockfall's row, over SECONDS of live play, median of
ROUNDS.

serpent's steps are counted out in program time (a step every 600 polls of
a 0.25 ms delay). The program is recorded (DOSDECK_RECORD), and the keys
that steer it round a square in the middle of its board (a snake of two
cells, which grows only on food that lies on its path) are sent at known
wall times; the recording gives the program time at which each was handed
over. The empty poll that follows a key has had no delay since the poll
before, so it is an idle step of 10 ms of program time that counts no tick:
the game's own time at a key is its program time less 10 ms for each key
before it. The pace is the slope of the keys' wall times against the game's
own times, shown as seconds a step; a key is taken at the next poll, so
each is off by at most a poll and its own delivery (a few ms, over a minute
under 0.01 %). Program time against wall time is shown too.

blockfall's rows are counted on the screen: started with p and left alone,
its blocks fall straight down; the window's damage notices say when a frame
came, and the board read back from the window at each says whether the
falling block went down a row. The pace is the median time from a row to
the next while one block falls (the first block's told apart), and the
wall time of the rows against their count.

Each BIN_DIR (e.g. a build before a change and one after) is measured in
turn, round after round, so that the machine's load falls on all alike.

    tools/bench_pace.py [--seconds S] [--rounds R] [--games serpent,blockfall] BIN_DIR...
"""
import argparse
import contextlib
import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "platform", "testing"))
from xwindow import find_window, private_display, require, xdotool  # noqa: E402

SERPENT_STEP_S = 0.150
# blockfall's board on the 640 × 480 screen.
SCREEN_WIDTH = 640
BOARD_LEFT, BOARD_TOP, CELL = 30, 30, 18
BOARD_ROWS, BOARD_COLUMNS = 23, 12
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


def board(x, window):
    """The cells of blockfall's board that show a block, read back from the window."""
    from Xlib import X
    geometry = window.get_geometry()
    scale = geometry.width / SCREEN_WIDTH
    image = window.get_image(0, 0, geometry.width, geometry.height, X.ZPixmap, 0xFFFFFFFF)
    pixels, stride = image.data, geometry.width * 4
    cells = set()
    for row in range(BOARD_ROWS):
        for column in range(BOARD_COLUMNS):
            cx = int((BOARD_LEFT + column * CELL + CELL // 2) * scale)
            cy = int((BOARD_TOP + row * CELL + CELL // 2) * scale)
            if any(pixels[cy * stride + cx * 4 + i] for i in range(3)):
                cells.add((row, column))
    return cells


def went_down_a_row(before, after):
    """Whether the cells that changed are a block's fall by one row: in each
    column the block covers, its top cell left and the one below its bottom
    came (a move sideways changes columns, a full row cleared many cells)."""
    left, came = {}, {}
    for cells, into in ((before - after, left), (after - before, came)):
        for row, column in cells:
            into.setdefault(column, []).append(row)
    return bool(left) and left.keys() == came.keys() and all(
        len(left[c]) == 1 and len(came[c]) == 1 and came[c][0] > left[c][0] for c in left)


def watch_rows(display_name, window_id, seconds):
    """The wall times of the frames in which the falling block went down a row."""
    from Xlib import display
    from Xlib.ext import damage
    x = display.Display(display_name)
    x.damage_query_version()
    window = x.create_resource_object("window", window_id)
    window.damage_create(damage.DamageReportRawRectangles)
    rows, last = [], board(x, window)
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if not x.pending_events():
            time.sleep(0.0005)
            continue
        came = time.monotonic()
        while x.pending_events():
            x.next_event()
        now = board(x, window)
        if went_down_a_row(last, now):
            rows.append(came)
        last = now
    x.close()
    return rows


def pace_of_rows(rows):
    """Seconds a row while one block falls (the gaps of under 0.9 s: a landing
    and the next block take longer), for the first block and after it."""
    gaps = [b - a for a, b in zip(rows, rows[1:])]
    blocks = [[]]
    for gap in gaps:
        if gap >= 0.9:
            blocks.append([])
        else:
            blocks[-1].append(gap)
    first = statistics.median(blocks[0]) if blocks[0] else float("nan")
    later = [g for b in blocks[1:] for g in b]
    return first, statistics.median(later) if later else float("nan"), len(rows)


@contextlib.contextmanager
def playing(bin_dir, name, env, folder):
    """The game running in its window, ended and its standard error shown once
    the round is over; the round fails if it ended by itself."""
    errors = open(os.path.join(folder, f"{name}.errors"), "w+")
    process = subprocess.Popen([os.path.join(bin_dir, name)], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=errors, env=env)
    try:
        yield find_window(env, name, process)
        if process.poll() is not None:
            raise AssertionError(f"{name} ended during play (status {process.returncode})")
    finally:
        process.kill()
        process.wait()
        errors.seek(0)
        sys.stderr.write(errors.read())
        errors.close()


def rows_round(bin_dir, env, folder, seconds):
    with playing(bin_dir, "blockfall", env, folder) as window:
        time.sleep(0.5)
        xdotool(env, "key", "--window", str(window), "p")
        rows = watch_rows(env["DISPLAY"], window, seconds)
    if len(rows) < 3:
        raise AssertionError(f"blockfall: {len(rows)} rows seen on the screen")
    return pace_of_rows(rows)


def one_round(bin_dir, name, env, folder, seconds):
    if name == "blockfall":
        return rows_round(bin_dir, env, folder, seconds)
    recording = os.path.join(folder, f"{name}.txt")
    # The recording has each event on file as it is written, so the kill at
    # the end loses none.
    with playing(bin_dir, name, dict(env, DOSDECK_RECORD=recording), folder) as window:
        keys = Keys(env, window)
        play_serpent(keys, seconds)
        time.sleep(0.3)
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
    parser = argparse.ArgumentParser(prog="tools/bench_pace.py", description=__doc__.split("\n\n")[0])
    parser.add_argument("--seconds", type=float, default=60)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--games", default="serpent,blockfall")
    parser.add_argument("bin_dirs", nargs="+")
    args = parser.parse_args()
    games = args.games.split(",")
    if unknown := [g for g in games if g not in ("serpent", "blockfall")]:
        parser.error(f"--games: serpent or blockfall, not {', '.join(unknown)}")
    require()
    results = {(d, g): [] for d in args.bin_dirs for g in games}
    with private_display("dosdeck-bench-pace-") as (_, folder, env):
        for _ in range(args.rounds):
            for game in games:
                for bin_dir in args.bin_dirs:
                    found = one_round(os.path.abspath(bin_dir), game, env, folder, args.seconds)
                    results[(bin_dir, game)].append(found)
                    print(f"  {bin_dir} {game}: {found}", file=sys.stderr, flush=True)
    for bin_dir in args.bin_dirs:
        for game in games:
            runs = results[(bin_dir, game)]
            if game == "serpent":
                ratios = [r[0] for r in runs]
                each = ", ".join(f"{SERPENT_STEP_S * r:.5f}" for r in ratios)
                median = statistics.median(ratios)
                against_program = statistics.median(r[1] for r in runs)
                print(f"{bin_dir} serpent: {SERPENT_STEP_S * median:.5f} s a step ({(median - 1) * 100:+.2f} %), "
                      f"median of {len(ratios)} runs of {args.seconds:g} s: {each}; wall time against program "
                      f"time {against_program:.5f}")
            else:
                first = statistics.median(r[0] for r in runs)
                later = statistics.median(r[1] for r in runs)
                rows = ", ".join(str(r[2]) for r in runs)
                print(f"{bin_dir} blockfall on the screen: {first:.4f} s a row for the first block, {later:.4f} "
                      f"after it, medians of {len(runs)} runs of {args.seconds:g} s ({rows} rows seen)")


if __name__ == "__main__":
    main()
