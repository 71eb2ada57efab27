#!/usr/bin/python3
"""How a program with a real SDL window under Xvfb ends, and the window's size.

SIGTERM and SIGINT end serpent as terminated by the signal, during play and
while it waits for a key, after its snapshot is written. A window destroyed
by another client (xdotool windowclose) counts as closed: snapshot written,
status 0. The window keeps at least 640x480, and the pointer reports the
screen pixel under it at every size.

    window_end_test.py BIN_DIR
"""
import os
import re
import signal
import subprocess
import sys
import time

from xwindow import close_window, find_window, private_display, require, xdotool

SNAPSHOT_BYTES = 118 + 320 * 480


def start_serpent(env, folder, name, **settings):
    snapshot = os.path.join(folder, f"{name}.bmp")
    serpent = subprocess.Popen([os.path.join(sys.argv[1], "serpent")], stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                               env=dict(env, DOSDECK_SNAPSHOT=snapshot, **settings))
    window = find_window(env, "serpent", serpent)
    xdotool(env, "windowfocus", "--sync", window)
    time.sleep(0.3)
    return serpent, window, snapshot


def ended(serpent, what, expected):
    _, errors = serpent.communicate(timeout=10)
    assert serpent.returncode == expected, f"{what}: serpent ended with {serpent.returncode}, not {expected}: {errors}"


def game_over(env):
    """Esc ends the game; serpent then waits for a key with nothing else to do."""
    xdotool(env, "key", "Escape")
    time.sleep(0.5)


def stopped_by_signals(env, folder):
    for number, waiting in [(signal.SIGTERM, False), (signal.SIGINT, False), (signal.SIGTERM, True)]:
        what = f"{signal.Signals(number).name}{' in a key wait' if waiting else ''}"
        serpent, window, snapshot = start_serpent(env, folder, f"signal-{number}-{waiting}")
        if waiting:
            game_over(env)
        serpent.send_signal(number)
        ended(serpent, what, -number)
        assert os.path.getsize(snapshot) == SNAPSHOT_BYTES, f"{what}: no snapshot"


def destroyed_by_another_client(env, folder):
    for waiting in (False, True):
        what = f"windowclose{' in a key wait' if waiting else ''}"
        serpent, window, snapshot = start_serpent(env, folder, f"destroyed-{waiting}")
        if waiting:
            game_over(env)
        xdotool(env, "windowclose", window)
        ended(serpent, what, 0)
        assert os.path.getsize(snapshot) == SNAPSHOT_BYTES, f"{what}: no snapshot"


def size(env, window):
    geometry = dict(line.split("=") for line in xdotool(env, "getwindowgeometry", "--shell", window).split())
    return int(geometry["WIDTH"]), int(geometry["HEIGHT"])


def resized(env, window, width, height):
    xdotool(env, "windowsize", window, width, height)
    time.sleep(0.4)
    return size(env, window)


def minimum_size_hint(display_name, window):
    from Xlib import display
    hints = display.Display(display_name).create_resource_object("window", window).get_wm_normal_hints()
    return hints.min_width, hints.min_height


def sizes_and_pointer(env, folder, display_name):
    recording = os.path.join(folder, "pointer.txt")
    serpent, window, _ = start_serpent(env, folder, "sizes", DOSDECK_RECORD=recording)
    assert minimum_size_hint(display_name, window) == (640, 480), minimum_size_hint(display_name, window)
    expected = []
    # (window size, pointer in the window, screen pixel): at 1000x700 the
    # screen sits unscaled at (180, 110), at 1300x1000 doubled at (10, 20).
    for width, height, x, y, screen in [(1000, 700, 280, 160, (100, 50)), (1300, 1000, 611, 421, (300, 200)),
                                        (1000, 700, 180 + 639, 110 + 479, (639, 479))]:
        assert resized(env, window, width, height) == (width, height)
        xdotool(env, "mousemove", "--window", window, x, y)
        time.sleep(0.3)
        expected.append(screen)
    shrunk = resized(env, window, 400, 300)
    assert shrunk[0] >= 640 and shrunk[1] >= 480, f"the window stayed at {shrunk}"
    close_window(display_name, window)
    ended(serpent, "closing", 0)
    moves = [tuple(map(int, m)) for m in re.findall(r"^mouse (\d+) (\d+)$", open(recording).read(), re.M)]
    for screen in expected:
        assert screen in moves, f"no move to {screen} was recorded, only {moves}"


def main():
    require()
    with private_display("dosdeck-window-end-") as (name, folder, env):
        stopped_by_signals(env, folder)
        destroyed_by_another_client(env, folder)
        sizes_and_pointer(env, folder, name)
        print("ok: signals and a destroyed window end cleanly; the window keeps 640x480 and the pointer right")


if __name__ == "__main__":
    main()
