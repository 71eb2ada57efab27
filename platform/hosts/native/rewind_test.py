#!/usr/bin/env python3
"""F9 in a real window under Xvfb rewinds serpent by five seconds.

The game is paused after its first move and a screenshot taken (F12); after
a long pause it is resumed, turned right and ended with Esc, which shows
"GAME OVER!". F9 then starts the program afresh, in the same process, with a
new window that replays the session to five seconds before: back in the
pause, so a screenshot shows the paused game again, not the end box. The
game goes on from there and ends; the recording holds the session up to the
rewind's moment and what followed, without the moves that were undone, and
replays headless to the screen the live session ended on.

    rewind_test.py BIN_DIR
"""
import glob
import os
import re
import subprocess
import sys
import time

from xwindow import find_window, next_mapped_window, private_display, require, xdotool

HASH = re.compile(r"screen sha256 ([0-9a-f]{64})")


def keys(env, *steps):
    for key, pause in steps:
        xdotool(env, "key", key)
        time.sleep(pause)


def screenshots(folder):
    return sorted(glob.glob(os.path.join(folder, "serpent-screenshot-*.bmp")), key=os.path.getmtime)


def main():
    program = os.path.join(sys.argv[1], "serpent")
    require()
    with private_display("dosdeck-rewind-") as (name, folder, env):
        recording = os.path.join(folder, "serpent.txt")
        live = subprocess.Popen([program], cwd=folder, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.PIPE, text=True,
                                env=dict(env, DOSDECK_RECORD=recording, DOSDECK_SNAPSHOT_HASH="1"))
        window = find_window(env, "serpent", live)
        xdotool(env, "windowfocus", "--sync", window)
        time.sleep(0.3)
        keys(env, ("Down", 0.4), ("p", 0.4), ("F12", 5.6), ("p", 0.2), ("Right", 0.3), ("Escape", 0.4),
             ("F12", 0.3))
        paused, ended = screenshots(folder)
        pressed = time.monotonic()
        window, shown = next_mapped_window(name, lambda: xdotool(env, "key", "F9"))
        xdotool(env, "windowfocus", "--sync", window)
        time.sleep(0.5)
        keys(env, ("F12", 0.3))
        rewound = screenshots(folder)[-1]
        assert open(rewound, "rb").read() == open(paused, "rb").read(), "after F9 the screen is not the paused game"
        assert open(rewound, "rb").read() != open(ended, "rb").read()
        keys(env, ("p", 0.2), ("Up", 0.3), ("Escape", 0.4), ("space", 0))
        _, errors = live.communicate(timeout=30)
        assert live.returncode == 0, f"serpent after the rewind ended with {live.returncode}: {errors}"

        script = open(recording).read()
        recorded_keys = re.findall(r"^key (\S+)$", script, re.M)
        assert recorded_keys == ["Down", "p", "p", "Up", "Esc", "Space"], f"the recording after the rewind:\n{script}"
        replay = subprocess.run([program], cwd=folder, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                timeout=60, env=dict(env, DOSDECK_VIDEO="headless", DOSDECK_INPUT=recording,
                                                     DOSDECK_SNAPSHOT_HASH="1"))
        assert replay.returncode == 0, replay.stderr
        live_hash, replay_hash = HASH.findall(errors), HASH.findall(replay.stderr)
        assert live_hash and live_hash == replay_hash, f"the replay ends elsewhere: {errors} / {replay.stderr}"
        print(f"ok: F9 rewound serpent; its new window appeared {(shown - pressed) * 1000:.0f} ms after the key")


if __name__ == "__main__":
    main()
