#!/usr/bin/python3
"""The window's icon under Xvfb: 32 x 32, the sixteen colours of the screen
four by four in a grey frame, as the window manager reads it.

    window_icon_test.py BIN_DIR
"""
import os
import subprocess
import sys

from xwindow import VGA, find_window, private_display, require


def icon_of(display_name, window):
    from Xlib import display
    x = display.Display(display_name)
    prop = x.create_resource_object("window", window).get_full_property(x.intern_atom("_NET_WM_ICON"), 0)
    return list(prop.value) if prop else []


def main():
    require()
    with private_display("dosdeck-icon-") as (display_name, folder, env):
        program = subprocess.Popen([os.path.join(os.path.abspath(sys.argv[1]), "serpent")], env=env, stdin=subprocess.PIPE,
                                   stderr=subprocess.PIPE, cwd=folder)
        try:
            icon = icon_of(display_name, find_window(env, "serpent", program))
        finally:
            program.kill()
            program.wait()
    assert icon[:2] == [32, 32], f"the icon is {icon[:2]}, not 32 x 32"
    pixels = [((p >> 16) & 255, (p >> 8) & 255, p & 255) for p in icon[2:]]
    grey = VGA[7]
    assert all(pixels[y * 32 + x] == grey for y in range(32) for x in (0, 1, 30, 31)), "the frame is grey"
    for colour in range(16):
        x, y = 2 + 7 * (colour % 4) + 3, 2 + 7 * (colour // 4) + 3
        assert pixels[y * 32 + x] == VGA[colour], f"colour {colour} at ({x}, {y}) is {pixels[y * 32 + x]}"
    print("ok: the window shows the sixteen colours as its icon")


if __name__ == "__main__":
    main()
