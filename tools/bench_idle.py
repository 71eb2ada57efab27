#!/usr/bin/python3
"""What a window costs while its program has nothing to do, under Xvfb: the
share of one core and the wake-ups a second (the voluntary context switches
of the program's processes and all their threads), over SECONDS, median of
ROUNDS.

serpent paused and blockfall waiting for its first p poll the keyboard with
no delay; tromino's last screen waits for a key; blockfall in play and
picdial's clock and tilepair left alone (its progress bar moves every 1.2 s
until its end box) are programs at work.

    tools/bench_idle.py BIN_DIR [SECONDS] [ROUNDS]
"""
import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "platform", "testing"))
from processes import tree  # noqa: E402
from xwindow import bench_arguments, find_window, private_display, require, xdotool  # noqa: E402

TICKS = os.sysconf("SC_CLK_TCK")
# picdial finds its pictures in its current folder.
PICTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "pictures")


def cpu_and_switches(root):
    """CPU seconds and voluntary context switches so far of the process, its
    descendants (a game that rewinds runs in a child of its window's
    process, with paused copies of it) and all their threads."""
    cpu = 0.0
    switches = 0
    for pid in tree(root):
        try:
            for task in os.listdir(f"/proc/{pid}/task"):
                with open(f"/proc/{pid}/task/{task}/stat") as stat:
                    fields = stat.read().rsplit(")", 1)[1].split()
                cpu += (int(fields[11]) + int(fields[12])) / TICKS
                with open(f"/proc/{pid}/task/{task}/status") as status:
                    for line in status:
                        if line.startswith("voluntary_ctxt_switches:"):
                            switches += int(line.split()[1])
        except OSError:
            pass  # gone meanwhile
    return cpu, switches


def one_round(bin_dir, name, keys, stdin_text, env, seconds):
    process = subprocess.Popen([os.path.join(bin_dir, name)], stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                               stderr=subprocess.PIPE, text=True, env=env, cwd=PICTURES)
    if stdin_text:
        process.stdin.write(stdin_text)
        process.stdin.flush()
    window = find_window(env, name, process)
    time.sleep(0.5)
    for key in keys:
        xdotool(env, "key", "--window", window, key)
        time.sleep(0.3)
    time.sleep(1.0)
    cpu_before, switches_before = cpu_and_switches(process.pid)
    started = time.monotonic()
    time.sleep(seconds)
    cpu_after, switches_after = cpu_and_switches(process.pid)
    elapsed = time.monotonic() - started
    process.kill()
    process.wait()
    return (cpu_after - cpu_before) / elapsed, (switches_after - switches_before) / elapsed


def main():
    bin_dir, seconds, rounds = bench_arguments("tools/bench_idle.py", __doc__, "serpent")
    require()
    cases = [
        ("serpent paused", "serpent", ["p"], None),
        ("blockfall before p", "blockfall", [], None),
        ("tromino waiting for a key", "tromino", [], "2\n1\n1\n"),
        ("blockfall in play", "blockfall", ["p"], None),
        ("picdial running", "picdial", [], None),
        ("tilepair untouched", "tilepair", [], None),
    ]
    with private_display("dosdeck-bench-idle-") as (_, _, env):
        for what, name, keys, stdin_text in cases:
            runs = [one_round(bin_dir, name, keys, stdin_text, env, seconds) for _ in range(rounds)]
            cpu = statistics.median(r[0] for r in runs) * 100
            wakes = statistics.median(r[1] for r in runs)
            print(f"{what}: {cpu:.2f} % of a core, {wakes:.0f} wake-ups/s (median of {rounds}, {seconds:g} s each)")


if __name__ == "__main__":
    main()
