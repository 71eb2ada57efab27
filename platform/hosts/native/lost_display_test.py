#!/usr/bin/python3
"""A program whose X server goes away ends with a message of its own, its
snapshot written, status 1, rather than with Xlib's words.

    lost_display_test.py BIN_DIR
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

from xwindow import find_window, require, start_xvfb

SNAPSHOT_BYTES = 118 + 320 * 480


def main():
    require()
    folder = tempfile.mkdtemp(prefix="dosdeck-lost-display-")
    server, name = start_xvfb()
    serpent = None
    try:
        env = {k: v for k, v in os.environ.items() if not k.startswith("DOSDECK_")}
        env.update(DISPLAY=name, DOSDECK_DRIVE_C=os.path.join(folder, "c"))
        snapshot = os.path.join(folder, "end.bmp")
        serpent = subprocess.Popen([os.path.join(sys.argv[1], "serpent")], stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                                   env=dict(env, DOSDECK_SNAPSHOT=snapshot))
        find_window(env, "serpent", serpent)
        time.sleep(0.3)
        server.kill()
        server.wait()
        _, errors = serpent.communicate(timeout=20)
        assert serpent.returncode == 1, f"serpent ended with {serpent.returncode}, not 1: {errors}"
        assert f"serpent: the connection to the X display {name} was lost" in errors, errors
        assert "X connection" not in errors, f"Xlib's words reached the user: {errors}"
        assert os.path.getsize(snapshot) == SNAPSHOT_BYTES, "no snapshot"
    finally:
        if serpent and serpent.poll() is None:
            serpent.kill()
            serpent.wait()
        if server.poll() is None:
            server.kill()
            server.wait()
        shutil.rmtree(folder, ignore_errors=True)
    print("ok: a lost X server ends the program as a failure, snapshot written")


if __name__ == "__main__":
    main()
