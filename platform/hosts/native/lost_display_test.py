#!/usr/bin/python3
"""A program whose X server goes away ends with a message of its own, its
snapshot written, status 1, rather than with Xlib's words; its recording
replays headless to the screen it showed last, every check holding, and
only that one screen's hash is printed. serpent loses its server in play,
right after F9 (mid-rewind) and paused.

    lost_display_test.py BIN_DIR
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

from xwindow import find_window, require, start_xvfb, xdotool

SNAPSHOT_BYTES = 118 + 320 * 480
HASH = re.compile(r"screen sha256 ([0-9a-f]{64})")

# What is typed before the server goes: each a case.
CASES = {
    "in play": ["Right", "Down"],
    "right after F9": ["Right", "Down", "F9"],
    "paused": ["Right", "p"],
}


def lose_display(bin_dir, folder, keys):
    server, name = start_xvfb()
    serpent = None
    try:
        env = {k: v for k, v in os.environ.items() if not k.startswith("DOSDECK_")}
        env.update(DISPLAY=name, DOSDECK_DRIVE_C=os.path.join(folder, "c"))
        snapshot = os.path.join(folder, "end.bmp")
        recording = os.path.join(folder, "r.txt")
        serpent = subprocess.Popen([os.path.join(bin_dir, "serpent")], stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                                   env=dict(env, DOSDECK_SNAPSHOT=snapshot, DOSDECK_RECORD=recording,
                                            DOSDECK_SNAPSHOT_HASH="1"))
        window = find_window(env, "serpent", serpent)
        xdotool(env, "windowfocus", "--sync", window)
        for key in keys:
            xdotool(env, "key", key)
        server.kill()
        server.wait()
        _, errors = serpent.communicate(timeout=20)
        return serpent.returncode, errors, snapshot, recording, name, env
    finally:
        if serpent and serpent.poll() is None:
            serpent.kill()
            serpent.wait()
        if server.poll() is None:
            server.kill()
            server.wait()


def main():
    require()
    bin_dir = sys.argv[1]
    for case, keys in CASES.items():
        folder = tempfile.mkdtemp(prefix="dosdeck-lost-display-")
        try:
            status, errors, snapshot, recording, name, env = lose_display(bin_dir, folder, keys)
            assert status == 1, f"{case}: serpent ended with {status}, not 1: {errors}"
            assert f"serpent: the connection to the X display {name} was lost" in errors, f"{case}: {errors}"
            assert "X connection" not in errors, f"{case}: Xlib's words reached the user: {errors}"
            assert os.path.getsize(snapshot) == SNAPSHOT_BYTES, f"{case}: no snapshot"
            hashes = HASH.findall(errors)
            assert len(hashes) == 1, f"{case}: {len(hashes)} screen hashes printed, not one: {errors}"
            replay = subprocess.run([os.path.join(bin_dir, "serpent")], stdin=subprocess.DEVNULL, capture_output=True,
                                    text=True, timeout=60,
                                    env=dict(env, DOSDECK_VIDEO="headless", DOSDECK_INPUT=recording,
                                             DOSDECK_SNAPSHOT_HASH="1"))
            script = open(recording).read()
            assert replay.returncode == 0, \
                f"{case}: the recording replays with {replay.returncode}: {replay.stderr}\n{script}"
            assert HASH.findall(replay.stderr) == hashes, f"{case}: the replay ends on another screen\n{script}"
        finally:
            shutil.rmtree(folder, ignore_errors=True)
    print("ok: a lost X server ends the program as a failure, snapshot written, its recording true")


if __name__ == "__main__":
    main()
