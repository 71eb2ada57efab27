#!/usr/bin/python3
"""SDL's virtual pad, plugged in before a real window opens under Xvfb, gives
its keys at the window's poll (the in-process test of platform_test that
needs a display).

    gamepad_window_test.py PLATFORM_TEST
"""
import subprocess
import sys

from xwindow import private_display, require

TEST = "PadTest.AWindowsPollGivesItsPadsKeys"


def main():
    require()
    with private_display("dosdeck-gamepad-window-") as (_, _, env):
        run = subprocess.run([sys.argv[1], f"--gtest_filter={TEST}"], env=env, capture_output=True, text=True,
                             timeout=60)
    assert run.returncode == 0, run.stdout + run.stderr
    assert "[  PASSED  ] 1 test" in run.stdout, run.stdout
    print(f"{TEST} passed in a window under Xvfb")


if __name__ == "__main__":
    main()
