#!/usr/bin/python3
"""Each window's icon under Xvfb, as the window manager reads it: 48 x 48, the
program's own, drawn from its SVG (packaging/icons/), so that serpent's and
tilepair's differ where their drawings do.

    window_icon_test.py BIN_DIR
"""
import os
import subprocess
import sys

from xwindow import find_window, private_display, require

SIZE = 48
TRANSPARENT = None
# Pixels whose centres lie well inside one shape of the SVG (its 64 units are
# 48 pixels here), so that no edge's smoothing touches them.
EXPECTED = {
    "serpent": [
        ((0, 0), TRANSPARENT),            # outside the rounded frame
        ((1, 24), (0xAA, 0xAA, 0xAA)),    # the frame
        ((15, 15), (0, 0, 0)),            # the board
        ((16, 36), (0x55, 0xFF, 0x55)),   # the snake's tail
        ((34, 13), (0x55, 0xFF, 0x55)),   # its head
        ((34, 36), (0xFF, 0x55, 0x55)),   # the food
    ],
    "tilepair": [
        ((0, 0), TRANSPARENT),
        ((1, 24), (0x55, 0x55, 0x55)),    # the frame
        ((7, 7), (0xFF, 0xFF, 0xFF)),     # a tile
        ((34, 13), (0x55, 0x55, 0xFF)),   # the blue square on the upper right tile
        ((13, 13), (0xFF, 0x55, 0x55)),   # the ball on the upper left tile
    ],
}


def icon_of(display_name, window):
    from Xlib import display
    x = display.Display(display_name)
    prop = x.create_resource_object("window", window).get_full_property(x.intern_atom("_NET_WM_ICON"), 0)
    return list(prop.value) if prop else []


def shown_icon(bin_dir, name):
    with private_display("dosdeck-icon-") as (display_name, folder, env):
        program = subprocess.Popen([os.path.join(bin_dir, name)], env=env, stdin=subprocess.PIPE,
                                   stderr=subprocess.PIPE, cwd=folder)
        try:
            return icon_of(display_name, find_window(env, name, program))
        finally:
            program.kill()
            program.wait()


def main():
    require()
    bin_dir = os.path.abspath(sys.argv[1])
    for name, pixels in EXPECTED.items():
        icon = shown_icon(bin_dir, name)
        assert icon[:2] == [SIZE, SIZE], f"{name}'s icon is {icon[:2]}, not {SIZE} x {SIZE}"
        for (x, y), colour in pixels:
            argb = icon[2 + y * SIZE + x]
            alpha, rgb = argb >> 24 & 255, ((argb >> 16) & 255, (argb >> 8) & 255, argb & 255)
            if colour is TRANSPARENT:
                assert alpha == 0, f"{name}: ({x}, {y}) is not transparent: {argb:#010x}"
            else:
                assert alpha == 255 and rgb == colour, f"{name}: ({x}, {y}) is {argb:#010x}, not {colour}"
    print("ok: serpent's and tilepair's windows show their own icons")


if __name__ == "__main__":
    main()
