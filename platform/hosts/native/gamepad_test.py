#!/usr/bin/python3
"""A virtual gamepad made with uinput plays serpent in a real window under
Xvfb, through SDL's game controller API: Start gives p, south Space, the
d-pad Left, and the session's recording holds them as keys. Skipped where
the machine gives no /dev/uinput to make the pad with, or the pad made
never shows in /dev/input.

    gamepad_test.py BIN_DIR
"""
import fcntl
import os
import struct
import subprocess
import sys
import time

from xwindow import close_window, find_window, private_display, require, skip

UI_SET_EVBIT, UI_SET_KEYBIT, UI_SET_ABSBIT = 0x40045564, 0x40045565, 0x40045567
UI_DEV_CREATE, UI_DEV_DESTROY = 0x5501, 0x5502
EV_SYN, EV_KEY, EV_ABS = 0, 1, 3
BTN_SOUTH, BTN_EAST, BTN_NORTH, BTN_WEST = 0x130, 0x131, 0x133, 0x134
BTN_TL, BTN_TR, BTN_SELECT, BTN_START, BTN_MODE, BTN_THUMBL, BTN_THUMBR = 0x136, 0x137, 0x13A, 0x13B, 0x13C, 0x13D, 0x13E
ABS_X, ABS_Y, ABS_RX, ABS_RY, ABS_HAT0X, ABS_HAT0Y = 0, 1, 3, 4, 0x10, 0x11
BUS_USB = 3


class VirtualPad:
    """A pad with a standard pad's buttons, two sticks and a hat, as uinput makes it."""

    def __init__(self):
        self.fd = os.open("/dev/uinput", os.O_WRONLY | os.O_NONBLOCK)
        fcntl.ioctl(self.fd, UI_SET_EVBIT, EV_KEY)
        for button in (BTN_SOUTH, BTN_EAST, BTN_NORTH, BTN_WEST, BTN_TL, BTN_TR, BTN_SELECT, BTN_START, BTN_MODE,
                       BTN_THUMBL, BTN_THUMBR):
            fcntl.ioctl(self.fd, UI_SET_KEYBIT, button)
        fcntl.ioctl(self.fd, UI_SET_EVBIT, EV_ABS)
        axes = {ABS_X: (-32768, 32767), ABS_Y: (-32768, 32767), ABS_RX: (-32768, 32767), ABS_RY: (-32768, 32767),
                ABS_HAT0X: (-1, 1), ABS_HAT0Y: (-1, 1)}
        absmax, absmin = [0] * 64, [0] * 64
        for axis, (low, high) in axes.items():
            fcntl.ioctl(self.fd, UI_SET_ABSBIT, axis)
            absmin[axis], absmax[axis] = low, high
        # struct uinput_user_dev: name, input_id, ff_effects_max, absmax, absmin, absfuzz, absflat
        device = struct.pack("80sHHHHi64i64i64i64i", b"dosdeck virtual pad", BUS_USB, 0x1209, 0x0D0C, 1, 0,
                             *absmax, *absmin, *([0] * 64), *([0] * 64))
        os.write(self.fd, device)
        fcntl.ioctl(self.fd, UI_DEV_CREATE)

    def send(self, kind, code, value):
        os.write(self.fd, struct.pack("llHHi", 0, 0, kind, code, value))
        os.write(self.fd, struct.pack("llHHi", 0, 0, EV_SYN, 0, 0))

    def press(self, kind, code, value=1, held=0.1):
        self.send(kind, code, value)
        time.sleep(held)
        self.send(kind, code, 0)
        time.sleep(0.4)

    def close(self):
        fcntl.ioctl(self.fd, UI_DEV_DESTROY)
        os.close(self.fd)


def event_devices():
    try:
        return {name for name in os.listdir("/dev/input") if name.startswith("event")}
    except FileNotFoundError:
        return set()


def main():
    bin_dir = os.path.abspath(sys.argv[1])
    if not os.access("/dev/uinput", os.W_OK):
        skip("there is no /dev/uinput to make a virtual gamepad with")
    require()
    before = event_devices()
    pad = VirtualPad()
    try:
        for _ in range(40):
            if event_devices() - before:
                break
            time.sleep(0.05)
        else:
            skip("the virtual gamepad made with uinput never showed in /dev/input")
        with private_display("dosdeck-gamepad-") as (display_name, folder, env):
            recording = os.path.join(folder, "pad.txt")
            process = subprocess.Popen([os.path.join(bin_dir, "serpent")], stdin=subprocess.DEVNULL,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                                       env=dict(env, DOSDECK_RECORD=recording))
            window = find_window(env, "serpent", process)
            time.sleep(0.5)
            pad.press(EV_KEY, BTN_START)
            pad.press(EV_KEY, BTN_SOUTH)
            pad.press(EV_ABS, ABS_HAT0X, -1)
            close_window(display_name, window)
            process.wait(timeout=20)
            assert process.returncode == 0, process.stderr.read()
            with open(recording) as script:
                keys = [line.strip() for line in script if line.startswith("key ")]
            assert keys == ["key p", "key Space", "key Left"], keys
    finally:
        pad.close()
    print("a virtual gamepad played serpent: p, Space and Left reached it as keys")


if __name__ == "__main__":
    main()
