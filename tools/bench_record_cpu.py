#!/usr/bin/python3
"""What recording costs: blockfall's share of a core in a window under Xvfb,
in play and paused, with and without DOSDECK_RECORD.

Blockfall is started with `p`; in play its blocks fall by themselves, paused
it waits for the next `p`. The CPU share is the process's user and system
time from /proc/PID/stat over SECONDS of wall time. Each case is measured
ROUNDS times, the cases taking turns so that the machine's load falls on all
of them alike, and the median is shown.

    tools/bench_record_cpu.py BIN_DIR [SECONDS] [ROUNDS]
"""
import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "platform", "testing"))
from xwindow import bench_arguments, find_window, private_display, require, xdotool  # noqa: E402

TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


def share(program, env, folder, paused, recording, seconds):
    settings = dict(env)
    if recording:
        settings["DOSDECK_RECORD"] = os.path.join(folder, "session.txt")
    process = subprocess.Popen([program], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, env=settings)
    try:
        window = find_window(env, "blockfall", process)
        time.sleep(0.5)
        xdotool(env, "key", "--window", window, "p")  # starts the game
        if paused:
            time.sleep(0.3)
            xdotool(env, "key", "--window", window, "p")
        time.sleep(0.5)
        before, started = cpu_seconds(process.pid), time.monotonic()
        time.sleep(seconds)
        return (cpu_seconds(process.pid) - before) / (time.monotonic() - started)
    finally:
        process.kill()
        process.wait()


def main():
    bin_dir, seconds, rounds = bench_arguments("tools/bench_record_cpu.py", __doc__, "blockfall")
    require()
    program = os.path.join(bin_dir, "blockfall")
    cases = [(paused, recording) for paused in (False, True) for recording in (False, True)]
    shares = {case: [] for case in cases}
    with private_display("dosdeck-record-cpu-") as (_, folder, env):
        for _ in range(rounds):
            for case in cases:
                shares[case].append(share(program, env, folder, *case, seconds))
    for paused in (False, True):
        plain = statistics.median(shares[(paused, False)])
        recorded = statistics.median(shares[(paused, True)])
        print(f"{'paused' if paused else 'in play':8} without {plain * 100:5.2f} %   recording {recorded * 100:5.2f} %"
              f"   ratio {recorded / plain:4.2f}")


if __name__ == "__main__":
    main()
