#!/usr/bin/python3
"""F9 in a real window under Xvfb rewinds a game by five seconds, in place.

- serpent is paused after its first move and a screenshot taken (F12); after
  a long pause it is resumed, turned and ended with Esc. F9 then shows the
  paused game again, in the same window: X reports no window unmapped,
  destroyed or mapped. A second F9 with p typed right after it goes back
  into the pause and p reaches the rewound game, which moves on. The
  recording holds what was kept and replays headless to the same screen,
  every check holding.
- F9 held goes back 5 s with each repeat, without the window going away.
- A window moved and sized by hand stays so; with --full-screen, under a
  window manager (openbox), a window in full screen stays so.
- Recordings across rewinds and a resumed session replay with every check.
- SIGINT at moments from 0 to 600 ms after F9 ends the game as terminated by
  it, with its snapshot written and the recording holding at least the
  session up to the rewind's moment.
- picdial, a clock with nothing to rewind, ends on F9 as on any key.

    rewind_test.py BIN_DIR PICTURES_DIR [--full-screen]
"""
import glob
import os
import re
import shutil
import signal
import subprocess
import sys
import threading
import time

from xwindow import find_window, private_display, require, skip, window_stays, xdotool

HASH = re.compile(r"screen sha256 ([0-9a-f]{64})")
SNAPSHOT_BYTES = 118 + 640 * 480 // 2


def start(program, env, cwd, **settings):
    process = subprocess.Popen([os.path.join(sys.argv[1], program)], cwd=cwd, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                               env=dict(env, DOSDECK_SNAPSHOT_HASH="1", **settings))
    window = find_window(env, program, process)
    xdotool(env, "windowfocus", "--sync", window)
    time.sleep(0.3)
    return process, window


def window_of(env, process):
    """The window of this process, when several programs of one name run at once."""
    for _ in range(200):
        found = subprocess.run(["xdotool", "search", "--all", "--pid", str(process.pid), "--name", "^serpent$"], env=env,
                               capture_output=True, text=True).stdout.split()
        if found:
            return found[0]
        time.sleep(0.05)
    raise AssertionError(f"no window of process {process.pid}")


def keys(env, *steps, window=None):
    """Each key, then its pause; with a window, sent to it alone."""
    for key, pause in steps:
        xdotool(env, "key", *(["--window", window] if window else []), *key.split())
        time.sleep(pause)


def screenshot(env, folder, program):
    before = set(glob.glob(os.path.join(folder, f"{program}-screenshot-*.bmp")))
    keys(env, ("F12", 0.3))
    for _ in range(200):  # a loaded machine, or a rewind held down just before, may take a while
        made = set(glob.glob(os.path.join(folder, f"{program}-screenshot-*.bmp"))) - before
        if made:
            break
        time.sleep(0.05)
    assert len(made) == 1, "F12 saved no screenshot"
    with open(made.pop(), "rb") as shot:
        return shot.read()


def geometry(env, window):
    shell = dict(line.split("=") for line in xdotool(env, "getwindowgeometry", "--shell", window).split())
    return tuple(int(shell[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))


def replays_whole(program, recording, cwd, env, live_errors):
    """The recording replays headless with every check holding, to the live session's last screen."""
    script = open(recording).read()
    assert re.search(r"^check ", script, re.M), f"the recording has no checks:\n{script}"
    replay = subprocess.run([os.path.join(sys.argv[1], program)], cwd=cwd, stdin=subprocess.DEVNULL,
                            capture_output=True, text=True, timeout=60,
                            env=dict(env, DOSDECK_VIDEO="headless", DOSDECK_INPUT=recording, DOSDECK_SNAPSHOT_HASH="1"))
    assert replay.returncode == 0, f"the replay of {program} ended with {replay.returncode}: {replay.stderr}\n{script}"
    if live_errors is not None:
        live_hash, replay_hash = HASH.findall(live_errors), HASH.findall(replay.stderr)
        assert live_hash and live_hash == replay_hash, f"the replay ends elsewhere: {live_errors} / {replay.stderr}"
    return script


def ended(process, what, expected=0):
    _, errors = process.communicate(timeout=30)
    assert process.returncode == expected, f"{what} ended with {process.returncode}, not {expected}: {errors}"
    return errors


def rewinds_in_the_same_window(display_name, folder, env):
    recording = os.path.join(folder, "serpent.txt")
    serpent, window = start("serpent", env, folder, DOSDECK_RECORD=recording)
    keys(env, ("Down", 0.4), ("p", 0.4))
    paused = screenshot(env, folder, "serpent")
    time.sleep(9)
    keys(env, ("p", 0.2), ("Right", 0.3), ("Escape", 0.4))
    over = screenshot(env, folder, "serpent")
    with window_stays(display_name):
        keys(env, ("F9", 0.5))
        assert screenshot(env, folder, "serpent") == paused, "after F9 the screen is not the paused game"
        # p typed at once after F9 reaches the rewound game, back in the pause, and resumes it.
        keys(env, ("F9 p", 0.5))
        moving = screenshot(env, folder, "serpent")
        time.sleep(0.3)
        assert moving not in (paused, over) and screenshot(env, folder, "serpent") != moving, \
            "p typed right after F9 did not reach the rewound game"
    assert xdotool(env, "search", "--name", "^serpent$").split() == [str(window)]
    keys(env, ("Escape", 0.4), ("space", 0))
    errors = ended(serpent, "serpent after two rewinds")
    script = replays_whole("serpent", recording, folder, env, errors)
    recorded_keys = re.findall(r"^key (\S+)$", script, re.M)
    assert recorded_keys == ["Down", "p", "p", "Esc", "Space"], f"the recording after the rewinds:\n{script}"


def held_f9_goes_back_per_repeat(display_name, folder, env):
    """Paused from 0.8 s to 30.8 s: one F9 would stay in the pause; held for
    1.5 s (X repeats after 660 ms, 25 times a second) F9 goes back to the start."""
    resumed = os.path.join(folder, "held.txt")
    with open(resumed, "w") as script:
        script.write("wait 500\nkey Down\nwait 300\nkey p\nwait 30000\nlive\n")
    serpent, window = start("serpent", env, folder, DOSDECK_INPUT=resumed)
    paused = screenshot(env, folder, "serpent")
    with window_stays(display_name, window, "while F9 was held"):
        xdotool(env, "keydown", "F9")
        time.sleep(1.5)
        xdotool(env, "keyup", "F9")
        time.sleep(0.3)
        assert screenshot(env, folder, "serpent") != paused, "held F9 went back no further than one F9"
    keys(env, ("Escape", 0.4), ("space", 0))
    ended(serpent, "serpent after F9 held")


def keeps_size_and_place(display_name, folder, env):
    serpent, window = start("serpent", env, folder)
    keys(env, ("Down", 0.3), ("p", 0.3))
    xdotool(env, "windowsize", "--sync", window, 700, 520)
    xdotool(env, "windowmove", "--sync", window, 101, 60)
    time.sleep(0.3)
    placed = geometry(env, window)
    assert placed[2:] == (700, 520), placed
    with window_stays(display_name, window):
        keys(env, ("F9", 0.5), ("F9", 0.5))
        assert geometry(env, window) == placed, f"F9 moved or sized the window: {placed} -> {geometry(env, window)}"
    keys(env, ("Escape", 0.4), ("space", 0))
    ended(serpent, "serpent after rewinds in a placed window")


def keeps_full_screen(display_name, folder, env):
    """Full screen needs a window manager that grants it."""
    manager = subprocess.Popen(["openbox"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        time.sleep(1)
        serpent, window = start("serpent", env, folder)
        keys(env, ("Down", 0.3), ("p", 0.3), ("alt+Return", 0.8))
        full = geometry(env, window)
        assert full[2:] == (1280, 1024), f"Alt+Enter did not fill the screen: {full}"
        with window_stays(display_name, window):
            keys(env, ("F9", 0.5))
            assert geometry(env, window) == full, f"F9 left full screen: {geometry(env, window)}"
        keys(env, ("Escape", 0.4), ("space", 0))
        ended(serpent, "serpent after a rewind in full screen")
    finally:
        manager.terminate()
        manager.wait()


# Each recorded session: the program, a script it resumes (or none), and the keys with their pauses.
RECORDED = [
    ("serpent, one rewind", "serpent", None,
     [("Down", 0.5), ("p", 7), ("F9", 0.3), ("p", 0.3), ("Escape", 0.4), ("space", 0)]),
    ("serpent, two rewinds", "serpent", None,
     [("Down", 0.5), ("p", 9), ("F9", 0.5), ("F9", 0.5), ("Escape", 0.4), ("space", 0)]),
    ("blockfall, one rewind", "blockfall", None,
     [("p", 0.5), ("Left", 0.3), ("space", 1.5), ("Right", 4), ("F9", 0.5), ("Escape", 0.4), ("space", 0)]),
    ("serpent resumed, then rewound", "serpent", "wait 500\nkey Down\nwait 300\nkey p\nwait 6000\nlive\n",
     [("p", 0.5), ("Up", 0.5), ("F9", 0.5), ("p", 0.3), ("Escape", 0.4), ("space", 0)]),
]


def recordings_replay_whole(folder, env):
    for what, program, resumed, steps in RECORDED:
        recording = os.path.join(folder, re.sub(r"\W+", "-", what) + ".txt")
        settings = dict(DOSDECK_RECORD=recording)
        if resumed:
            settings["DOSDECK_INPUT"] = os.path.join(folder, "resumed.txt")
            with open(settings["DOSDECK_INPUT"], "w") as script:
                script.write(resumed)
        process, window = start(program, env, folder, **settings)
        keys(env, *steps)
        errors = ended(process, what)
        try:
            replays_whole(program, recording, folder, env, errors)
        except AssertionError as failure:
            raise AssertionError(f"{what}: {failure}") from None


def recorded_program_time(script):
    return sum(float(ms) for ms in re.findall(r"^wait (\S+)$", script, re.M)) / 1000


def stopped_around_f9(display_name, folder, env, delay_ms, failures):
    name = f"signal-{delay_ms}"
    recording = os.path.join(folder, f"{name}.txt")
    snapshot = os.path.join(folder, f"{name}.bmp")
    try:
        serpent, _ = start("serpent", env, folder, DOSDECK_RECORD=recording, DOSDECK_SNAPSHOT=snapshot)
        window = window_of(env, serpent)
        opened = time.monotonic()
        keys(env, ("Down", 0.3), ("p", 6), window=window)
        pressed = time.monotonic()
        keys(env, ("F9", delay_ms / 1000), window=window)
        serpent.send_signal(signal.SIGINT)
        ended(serpent, f"serpent stopped {delay_ms} ms after F9", -signal.SIGINT)
        assert os.path.getsize(snapshot) == SNAPSHOT_BYTES, f"{delay_ms} ms: no snapshot"
        script = replays_whole("serpent", recording, folder, env, None)
        kept = pressed - opened - 5 - 0.5
        assert recorded_program_time(script) >= kept, \
            f"{delay_ms} ms: the recording holds {recorded_program_time(script):.2f} s, not {kept:.2f} s:\n{script}"
    except Exception as failure:  # noqa: BLE001 - a thread's failure is reported by the test
        failures.append(f"{delay_ms} ms: {type(failure).__name__}: {failure}")


def signals_around_f9(display_name, folder, env):
    failures = []
    runs = [threading.Thread(target=stopped_around_f9, args=(display_name, folder, env, delay, failures))
            for delay in (0, 5, 10, 20, 50, 100, 200, 600)]
    for run in runs:
        run.start()
        time.sleep(0.2)
    for run in runs:
        run.join()
    assert not failures, "\n".join(failures)


def picdial_ends_on_f9(folder, env, pictures):
    picdial, window = start("picdial", env, pictures, DOSDECK_SNAPSHOT=os.path.join(folder, "picdial.bmp"))
    keys(env, ("F9", 0))
    ended(picdial, "picdial after F9")


def main():
    require()
    if "--full-screen" in sys.argv:
        if not shutil.which("openbox"):
            skip("openbox is not installed")
        with private_display("dosdeck-rewind-full-") as (name, folder, env):
            keeps_full_screen(name, folder, env)
        print("ok: F9 kept full screen")
        return
    with private_display("dosdeck-rewind-") as (name, folder, env):
        rewinds_in_the_same_window(name, folder, env)
        keeps_size_and_place(name, folder, env)
        held_f9_goes_back_per_repeat(name, folder, env)
        recordings_replay_whole(folder, env)
        signals_around_f9(name, folder, env)
        if os.path.exists(os.path.join(sys.argv[1], "picdial")):
            picdial_ends_on_f9(folder, env, sys.argv[2])
        print("ok: F9 rewound in the same window, kept its place, and recordings replay whole")


if __name__ == "__main__":
    main()
