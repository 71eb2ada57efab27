#!/usr/bin/env python3
"""A long game of blockfall as a player who keeps it going would play it, for
the size of a shared link: each block is placed where the corpus planner
(replays/plan) would place it, clearing rows as they fill, with its keys at a
player's pace (a key every 150-250 ms, the block dropped, a breath before the
next). No screen is read: the planner's own copy of the game's generator
knows the blocks. A check line follows every second, as a recording writes
them, filled in by one native replay with DOSDECK_CHECKS=report; the game
is checked to be still in play at the end.

    web/tools/long_blockfall.py MINUTES BIN_DIR > session.txt
"""
import importlib.machinery
import importlib.util
import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PLACEHOLDER = "0" * 64


def planner():
    loader = importlib.machinery.SourceFileLoader("plan", os.path.join(ROOT, "replays", "plan"))
    found = importlib.util.spec_from_loader("plan", loader)
    module = importlib.util.module_from_spec(found)
    loader.exec_module(module)
    return module


def session(minutes, bin_dir):
    plan = planner()
    start_time = "10:20:30"
    hours, mins, secs = (int(part) for part in start_time.split(":"))
    random = plan.Random((hours * 3600 + mins * 60 + secs) % 65536)
    script = plan.Script("dosdeck session recording\n# program: blockfall", start_time)
    current, following = random.block(), random.block()
    now = script.key(300, "p")
    end_ms = int(minutes * 60000)
    board = set()
    pace = plan.Random(7)
    while now < end_ms - 4000:
        turns, x, board, _ = plan.best_placement(board, current, following, 1)
        keys = ["Up"] * turns + ["Left" if x < 4 else "Right"] * abs(x - 4) + ["Space"]
        at = now + 200
        for key in keys:
            at = script.key(at, key) + 150 + pace.next() % 100
        now = at + 300 + pace.next() % 400
        current, following = following, random.block()
    for ms in range(1000, end_ms + 1, 1000):
        script.add(ms, f"check {PLACEHOLDER}")
    text = script.text()
    with tempfile.TemporaryDirectory(prefix="dosdeck-long-") as work:
        path = os.path.join(work, "session.txt")
        with open(path, "w") as out:
            out.write(text)
        env = {k: v for k, v in os.environ.items() if not k.startswith("DOSDECK_")}
        env.update(DOSDECK_VIDEO="headless", DOSDECK_INPUT=path, DOSDECK_CHECKS="report", DOSDECK_DRIVE_C=work)
        run = subprocess.run([os.path.join(os.path.abspath(bin_dir), "blockfall")], capture_output=True, env=env,
                             cwd=work, stdin=subprocess.DEVNULL, timeout=300)
    hashes = {int(m[1]): m[2] for m in re.finditer(r":(\d+): screen ([0-9a-f]{64})", run.stderr.decode())}
    lines = text.split("\n")
    for number, line in enumerate(lines, 1):
        if line == f"check {PLACEHOLDER}":
            if number not in hashes:
                sys.exit(f"blockfall ended before line {number}: {run.stderr.decode()[-300:]}")
            lines[number - 1] = f"check {hashes[number]}"
    return "\n".join(lines)


USAGE = "usage: web/tools/long_blockfall.py MINUTES BIN_DIR"


def main(args):
    if args in (["--help"], ["-h"]):
        print(USAGE + "\n\nWrites a long game of blockfall as a recording would hold it, its checks filled in\n"
              "by the native blockfall in BIN_DIR (build/bin after ./run-tests), to standard output.")
        return 0
    if len(args) != 2 or not re.fullmatch(r"[0-9]+(\.[0-9]+)?", args[0]) or float(args[0]) <= 0:
        print(f"long_blockfall.py: takes a number of minutes and a folder, not '{' '.join(args)}'\n{USAGE}", file=sys.stderr)
        return 2
    sys.stdout.write(session(float(args[0]), args[1]))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
