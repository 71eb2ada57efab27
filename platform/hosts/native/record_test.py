#!/usr/bin/python3
"""Sessions played in a real window under Xvfb and recorded with DOSDECK_RECORD
replay headless to the same final screen.

serpent is played with keys from xdotool and ends by itself; tilepair with
clicks and keys, and ends when its window is closed as a window manager would.
Both print their screen hash at the end (DOSDECK_SNAPSHOT_HASH=1), live and in
the replay of the recording, and the two must agree.

    record_test.py BIN_DIR PICTURES_DIR
"""
import os
import re
import subprocess
import sys
import time

from xwindow import close_window, find_window, private_display, require, xdotool

HASH = re.compile(r"screen sha256 ([0-9a-f]{64})")


def window_factor(env, window):
    """The whole factor the window shows the 640x480 screen at."""
    geometry = xdotool(env, "getwindowgeometry", "--shell", window)
    size = dict(line.split("=") for line in geometry.split())
    return min(int(size["WIDTH"]) // 640, int(size["HEIGHT"]) // 480)


def screen_hash(stderr, what):
    found = HASH.search(stderr)
    assert found, f"{what} printed no screen hash: {stderr}"
    return found.group(1)


def play_serpent(env, window, name):
    for key, pause in [("Down", 0.5), ("Right", 0.6), ("p", 0.4), ("p", 0.3), ("Up", 0.5), ("Escape", 0.4),
                       ("space", 0)]:
        xdotool(env, "key", key)
        time.sleep(pause)


def play_tilepair(env, window, name):
    factor = window_factor(env, window)
    for x, y in [(100, 100), (200, 150), (300, 200), (150, 300)]:
        xdotool(env, "mousemove", "--window", window, x * factor + factor // 2, y * factor + factor // 2)
        time.sleep(0.2)
        xdotool(env, "click", 1)
        time.sleep(0.4)
    for key in ["Right", "Return", "Down", "Return"]:
        xdotool(env, "key", key)
        time.sleep(0.3)
    close_window(name, window)


def record_and_replay(program, play, env, folder, cwd, name):
    recording = os.path.join(folder, f"{program}.txt")
    live = subprocess.Popen([program_path(program)], cwd=cwd, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, text=True,
                            env=dict(env, DOSDECK_RECORD=recording, DOSDECK_SNAPSHOT_HASH="1"))
    window = find_window(env, program, live)
    xdotool(env, "windowfocus", "--sync", window)
    time.sleep(0.3)
    play(env, window, name)
    _, errors = live.communicate(timeout=30)
    assert live.returncode == 0, f"{program} in the window ended with {live.returncode}: {errors}"
    script = open(recording).read()
    assert re.search(r"^time \d\d:\d\d:\d\d\.\d\d$", script, re.M), script
    assert re.search(r"^key ", script, re.M), f"no keys were recorded:\n{script}"

    replay = subprocess.run([program_path(program)], cwd=cwd, stdin=subprocess.DEVNULL, capture_output=True,
                            text=True, timeout=60,
                            env=dict(env, DOSDECK_VIDEO="headless", DOSDECK_INPUT=recording,
                                     DOSDECK_SNAPSHOT_HASH="1"))
    assert replay.returncode == 0, f"the replay of {program} ended with {replay.returncode}: {replay.stderr}"
    assert screen_hash(replay.stderr, "the replay") == screen_hash(errors, "the live session"), \
        f"the replay of {program} ends on another screen; the recording:\n{script}"
    return script


def program_path(program):
    return os.path.join(sys.argv[1], program)


def main():
    pictures = sys.argv[2]
    require()

    with private_display("dosdeck-record-") as (name, folder, env):
        record_and_replay("serpent", play_serpent, env, folder, folder, name)
        if os.path.exists(program_path("tilepair")):
            script = record_and_replay("tilepair", play_tilepair, env, folder, pictures, name)
            assert re.search(r"^down left$", script, re.M), f"no clicks were recorded:\n{script}"
        print("ok: sessions recorded in a window replay headless to the same screen")


if __name__ == "__main__":
    main()
