#!/usr/bin/python3
"""Every live key reaches the program in a real window under Xvfb: in play
(a delay loop), in a pause loop and at the end screen (a key wait), typed
through XTEST and sent to the window (XSendEvent), press and release
together and apart, with and without DOSDECK_RECORD.

Each game is played by a fixed sequence of keys in which every key matters:
a key lost leaves the program running where it should have ended. With
DOSDECK_RECORD, the recording must also hold every key sent, in order.

xdotool sends a key "to the window" through XTEST whenever that window has
the input focus, so the XSendEvent cases first take the focus away. Left
to choose, xdotool may press a key through XTEST and send its release to a
window that has closed in between (the key closes it): the X server then
keeps the key down, and swallows the next XTEST press of it, a key lost to
whatever program runs next. Each run therefore checks first that the server
holds no key down.

    live_keys_test.py BIN_DIR PICTURES_DIR
"""
import os
import re
import subprocess
import sys
import threading
import time

from xwindow import private_display, require, window_of_process

ROUNDS = 3
# A bound on waiting for a program to end, reached only when a key was lost.
PATIENCE = 60
# (key, seconds to wait after it) for each game.
PLAYS = {
    # p starts the game at its opening pause, p pauses it, p resumes it, Esc ends it, Space closes the end screen.
    "blockfall": [("p", 0.3), ("p", 0.3), ("p", 0.3), ("Escape", 0.5), ("space", 0)],
    # p pauses, p resumes, Esc ends the game, Space closes "GAME OVER!".
    "serpent": [("p", 0.3), ("p", 0.3), ("Escape", 0.5), ("space", 0)],
    # Right moves the cursor, Esc ends the game, Space closes the end box.
    "tilepair": [("Right", 0.3), ("Escape", 0.5), ("space", 0)],
}
RECORDED_NAMES = {"p": "p", "Escape": "Esc", "space": "Space", "Right": "Right"}


def keys_down(x):
    return [i * 8 + bit for i, byte in enumerate(x.query_keymap()) for bit in range(8) if byte >> bit & 1]


def send(env, window, way, key, apart):
    """One key the given way, its press and release together or 50 ms apart."""
    target = ["--window", str(window)] if way == "XSendEvent" else []
    if apart:
        subprocess.run(["xdotool", "keydown", *target, key], env=env, check=True, capture_output=True)
        time.sleep(0.05)
        # The release may come after the window it was for has closed.
        subprocess.run(["xdotool", "keyup", *target, key], env=env, capture_output=True)
    else:
        subprocess.run(["xdotool", "key", *target, key], env=env, capture_output=True)


def one_run(program, way, recorded, apart, display_name, env, folder, cwd, x):
    from Xlib import X
    what = f"{program}, {way}, {'apart' if apart else 'together'}{', recorded' if recorded else ''}"
    assert not keys_down(x), f"{what}: the X server holds keys {keys_down(x)} down before the run"
    recording = os.path.join(folder, f"{program}-{way}.txt")
    settings = dict(env, DOSDECK_RECORD=recording) if recorded else env
    process = subprocess.Popen([os.path.join(os.path.abspath(sys.argv[1]), program)], cwd=cwd, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, env=settings)
    try:
        # A window not yet viewable has not yet taken the keys sent to it.
        window = window_of_process(display_name, env, process, program)
        if way == "XSendEvent":
            x.set_input_focus(X.NONE, X.RevertToNone, X.CurrentTime)
            x.sync()
        for key, pause in PLAYS[program]:
            send(env, window, way, key, apart)
            time.sleep(pause)
        try:
            process.wait(timeout=PATIENCE)
        except subprocess.TimeoutExpired:
            return f"{what}: still running {PATIENCE} s after its last key"
        if process.returncode != 0:
            return f"{what}: ended with {process.returncode}: {process.stderr.read()}"
        if recorded:
            keys = re.findall(r"^key (\S+)$", open(recording).read(), re.M)
            sent = [RECORDED_NAMES[key] for key, _ in PLAYS[program]]
            if keys != sent:
                return f"{what}: the recording holds the keys {keys}, not {sent}"
        return None
    finally:
        if process.poll() is None:
            process.kill()
        process.wait()


def one_display(program, way, failures):
    """Every round of one game played one way, on an X server of its own."""
    from Xlib import display
    try:
        with private_display(f"dosdeck-live-keys-{program}-") as (name, folder, env):
            x = display.Display(name)
            cwd = sys.argv[2] if program == "tilepair" else folder
            for round_number in range(ROUNDS):
                for recorded in (False, True):
                    failure = one_run(program, way, recorded, round_number % 2 == 1, name, env, folder, cwd, x)
                    if failure:
                        failures.append(failure)
    except Exception as error:  # a thread's own failure, reported with the rest
        failures.append(f"{program}, {way}: {error!r}")


def main():
    require()
    failures = []
    threads = [threading.Thread(target=one_display, args=(program, way, failures))
               for program in PLAYS for way in ("XTEST", "XSendEvent")]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert not failures, "keys were lost:\n" + "\n".join(failures)
    runs = len(threads) * ROUNDS * 2
    print(f"ok: every key of {runs} games reached its program, XTEST and XSendEvent, recorded or not")


if __name__ == "__main__":
    main()
