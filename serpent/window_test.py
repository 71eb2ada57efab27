#!/usr/bin/python3
"""serpent in a real SDL window under Xvfb.

Keys typed into the window with xdotool reach the game; the window shows what
the headless snapshot of the same session shows, wherever that does not hang
on timing (wall, score box, texts); closing the window as a window manager
would ends the program at once with status 0, writes its snapshot and leaves
the terminal as it was.
"""
import os
import pty
import subprocess
import sys
import termios
import time

from xwindow import VGA, close_window, find_window, image_magick, private_display, require

# Regions that do not depend on where the snake and the food are.
REGIONS = {
    "wall": [(16, 16, 224, 19), (16, 221, 224, 224), (16, 16, 19, 224), (221, 16, 224, 224)],
    "score box": [(250, 20, 370, 50)],
    "info line": [(250, 60, 500, 67)],
    "key help": [(250, 110, 420, 129)],
}


def read_bmp4(path):
    data = open(path, "rb").read()
    offset = int.from_bytes(data[10:14], "little")
    pixels = []
    for y in range(480):
        row = data[offset + (479 - y) * 320: offset + (480 - y) * 320]
        pixels.append([VGA[(row[x // 2] >> 4) if x % 2 == 0 else (row[x // 2] & 15)] for x in range(640)])
    return pixels


def window_pixels(env, window, folder):
    """The window's picture, taken back to 640x480 by sampling its whole-factor scale."""
    shot = os.path.join(folder, "window.ppm")
    subprocess.run(image_magick("import", "-window", window, shot), env=env, check=True)
    subprocess.run(image_magick("convert", shot, "-sample", "640x480!", "-depth", "8", shot), check=True)
    data = open(shot, "rb").read()
    parts = data.split(b"\n", 3)  # P6, size, maximum, pixels
    raw = parts[3]
    return [[tuple(raw[(y * 640 + x) * 3:(y * 640 + x) * 3 + 3]) for x in range(640)] for y in range(480)]


def differences(a, b):
    bad = []
    for name, boxes in REGIONS.items():
        for left, top, right, bottom in boxes:
            for y in range(top, bottom + 1):
                for x in range(left, right + 1):
                    if a[y][x] != b[y][x]:
                        bad.append((name, x, y, a[y][x], b[y][x]))
    return bad


def main():
    serpent = sys.argv[1]
    require(imagemagick=True)

    with private_display("serpent-window-") as (name, folder, env):
        headless_script = os.path.join(folder, "pause.txt")
        open(headless_script, "w").write("key p\nwait 500\n")
        headless_snap = os.path.join(folder, "headless.bmp")
        subprocess.run([serpent], env=dict(env, DOSDECK_VIDEO="headless", DOSDECK_INPUT=headless_script,
                                           DOSDECK_SNAPSHOT=headless_snap), check=True, timeout=30)

        window_snap = os.path.join(folder, "window.bmp")
        master, slave = pty.openpty()
        terminal_before = termios.tcgetattr(slave)
        game = subprocess.Popen([serpent], stdin=slave, stdout=slave, stderr=subprocess.PIPE,
                                env=dict(env, DOSDECK_SNAPSHOT=window_snap))
        window = find_window(env, "serpent", game)
        subprocess.run(["xdotool", "windowfocus", "--sync", str(window)], env=env, check=True)
        time.sleep(0.3)
        subprocess.run(["xdotool", "key", "p"], env=env, check=True)
        time.sleep(0.5)

        shown = window_pixels(env, window, folder)
        expected = read_bmp4(headless_snap)
        bad = differences(shown, expected)
        assert not bad, f"{len(bad)} pixels differ from the headless session, first {bad[:5]}"

        close_window(name, window)
        status = game.wait(timeout=10)
        errors = game.stderr.read().decode()
        assert status == 0, f"closing the window ended serpent with status {status}: {errors}"
        assert termios.tcgetattr(slave) == terminal_before, "the terminal was left changed"
        bad = differences(read_bmp4(window_snap), expected)
        assert not bad, f"the snapshot at the window's close differs: {bad[:5]}"
        print("ok: keys reach the window, the window matches the headless screen, closing ends cleanly")


if __name__ == "__main__":
    main()
