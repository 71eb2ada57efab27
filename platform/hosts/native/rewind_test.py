#!/usr/bin/python3
"""F9 in a real window under Xvfb rewinds a game by five seconds, in place.

- serpent resumes a session in which it was paused after its first move,
  resumed after a long pause, turned and ended with Esc. F9 then shows the
  paused game again (as a headless run of the session up to then shows it),
  in the same window: X reports no window unmapped, destroyed or mapped. A
  second F9 with p typed right after it goes back into the pause and p
  reaches the rewound game, which moves on. The recording holds what was
  kept and replays headless to the same screen, every check holding.
- F9 held goes back 5 s with each repeat, without the window going away.
- A window moved and sized by hand stays so; with --full-screen, under a
  window manager (openbox), a window in full screen stays so.
- Recordings across rewinds and a resumed session replay with every check.
- SIGINT at moments from 0 to 600 ms after F9 ends the game as terminated by
  it, with its snapshot written and the recording holding at least the
  session up to the rewind's moment.

What happened before the window's part is played at full speed from a
resumed script, and each step waits for what it waits on (a screenshot
saved, the window's content changing, a window manager running, the
program's end), not for a time; only the moments a signal comes after F9,
and how long F9 is held, are times, being what is tested.
- picdial, a clock with nothing to rewind, ends on F9 as on any key.

    rewind_test.py BIN_DIR PICTURES_DIR [--full-screen]
"""
import os
import queue
import re
import shutil
import signal
import subprocess
import sys
import threading
import time

from xwindow import (DamageWatch, private_display, require, skip, wait_for_window_manager, window_of_process,
                     window_stays, xdotool)

HASH = re.compile(r"screen sha256 ([0-9a-f]{64})")
SNAPSHOT_BYTES = 118 + 640 * 480 // 2


# A bound on waiting for what comes at once; reached only when it never does.
PATIENCE = 60


class Program:
    """A program started in the window, its standard error read as it comes."""

    def __init__(self, program, display_name, env, cwd, **settings):
        self.name, self.env, self.cwd = program, env, cwd
        self.process = subprocess.Popen([os.path.join(sys.argv[1], program)], cwd=cwd, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                                        env=dict(env, DOSDECK_SNAPSHOT_HASH="1", **settings))
        self.window = window_of_process(display_name, env, self.process, program)
        self._lines = queue.Queue()
        self._said = []
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()
        xdotool(env, "windowfocus", "--sync", self.window)
        self.damage = DamageWatch(display_name, self.window)

    def _read(self):
        for line in self.process.stderr:
            self._said.append(line)
            self._lines.put(line)
        self._lines.put(None)

    def keys(self, *names, window=False):
        xdotool(self.env, "key", *(["--window", self.window] if window else []), *names)

    def screenshot(self, window=False):
        """F12, and the screenshot the program says it saved."""
        self.keys("F12", window=window)
        while True:
            line = self._lines.get(timeout=PATIENCE)
            assert line is not None, f"{self.name} ended before it saved a screenshot: {''.join(self._said)}"
            if line.startswith("screenshot saved to "):
                with open(line[len("screenshot saved to "):].strip(), "rb") as shot:
                    return shot.read()

    def shows(self, wanted, what, window=False):
        """The screenshot once the screen is as wanted, looked at each time the window's content changes."""
        for _ in range(200):
            shot = self.screenshot(window)
            if wanted(shot):
                return shot
            assert self.damage.next(PATIENCE), f"{self.name}: the screen never came to be {what}"
        raise AssertionError(f"{self.name}: the screen never came to be {what}")

    def ended(self, what, expected=0):
        try:
            self.process.wait(timeout=PATIENCE)
        finally:
            self.damage.close()
        self._reader.join()
        errors = "".join(self._said)
        assert self.process.returncode == expected, \
            f"{what} ended with {self.process.returncode}, not {expected}: {errors}"
        return errors


def script_file(folder, name, text):
    path = os.path.join(folder, name)
    with open(path, "w") as script:
        script.write(text)
    return path


def headless_screen(program, script, folder, cwd, env):
    """The screen a headless run of the script ends on, as a screenshot holds it."""
    snapshot = os.path.join(folder, "headless.bmp")
    run = subprocess.run([os.path.join(sys.argv[1], program)], cwd=cwd, stdin=subprocess.DEVNULL, capture_output=True,
                         text=True, timeout=PATIENCE,
                         env=dict(env, DOSDECK_VIDEO="headless", DOSDECK_SNAPSHOT=snapshot,
                                  DOSDECK_INPUT=script_file(folder, "headless.txt", script)))
    assert run.returncode == 0, f"the headless run of {program} ended with {run.returncode}: {run.stderr}"
    with open(snapshot, "rb") as shot:
        return shot.read()


def geometry(env, window):
    shell = dict(line.split("=") for line in xdotool(env, "getwindowgeometry", "--shell", window).split())
    return tuple(int(shell[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))


def replays_whole(program, recording, cwd, env, live_errors):
    """The recording replays headless with every check holding, to the live session's last screen."""
    script = open(recording).read()
    assert re.search(r"^check ", script, re.M), f"the recording has no checks:\n{script}"
    replay = subprocess.run([os.path.join(sys.argv[1], program)], cwd=cwd, stdin=subprocess.DEVNULL,
                            capture_output=True, text=True, timeout=PATIENCE,
                            env=dict(env, DOSDECK_VIDEO="headless", DOSDECK_INPUT=recording, DOSDECK_SNAPSHOT_HASH="1"))
    assert replay.returncode == 0, f"the replay of {program} ended with {replay.returncode}: {replay.stderr}\n{script}"
    if live_errors is not None:
        live_hash, replay_hash = HASH.findall(live_errors), HASH.findall(replay.stderr)
        assert live_hash and live_hash == replay_hash, f"the replay ends elsewhere: {live_errors} / {replay.stderr}"
    return script


# serpent: Down at 0.5 s, paused at 0.9 s for 9 s, turned, ended with Esc at 10.4 s, at its end screen
# until 12 s. F9 from there goes back to 7 s or later, into the pause, and a copy kept a second before
# that at most plays on from 6 s: a second F9 typed while it does still lands in the pause.
PAUSED_LONG = "wait 500\nkey Down\nwait 400\nkey p\nwait 9000\nkey p\nwait 200\nkey Right\nwait 300\nkey Esc\nwait 1600\n"
PAUSED_AT_6_S = "wait 500\nkey Down\nwait 400\nkey p\nwait 5000\n"


def rewinds_in_the_same_window(display_name, folder, env):
    recording = os.path.join(folder, "serpent.txt")
    paused = headless_screen("serpent", PAUSED_AT_6_S, folder, folder, env)
    over = headless_screen("serpent", PAUSED_LONG, folder, folder, env)
    serpent = Program("serpent", display_name, env, folder, DOSDECK_RECORD=recording,
                      DOSDECK_INPUT=script_file(folder, "long.txt", PAUSED_LONG + "live\n"))
    serpent.shows(lambda shot: shot == over, "the end screen")
    with window_stays(display_name):
        serpent.keys("F9")
        serpent.shows(lambda shot: shot == paused, "the paused game after F9")
        # p typed at once after F9 reaches the rewound game, back in the pause, and resumes it.
        serpent.keys("F9", "p")
        moving = serpent.shows(lambda shot: shot not in (paused, over), "the game moving on after F9 and p")
        serpent.shows(lambda shot: shot != moving, "the game still moving")
    assert xdotool(env, "search", "--name", "^serpent$").split() == [str(serpent.window)]
    serpent.keys("Escape", "space")
    errors = serpent.ended("serpent after two rewinds")
    script = replays_whole("serpent", recording, folder, env, errors)
    recorded_keys = re.findall(r"^key (\S+)$", script, re.M)
    assert recorded_keys == ["Down", "p", "p", "Esc", "Space"], f"the recording after the rewinds:\n{script}"


def held_f9_goes_back_per_repeat(display_name, folder, env):
    """Paused from 0.8 s to 30.8 s: one F9 would stay in the pause; held for
    1.5 s (X repeats after 660 ms, 25 times a second) F9 goes back to the start."""
    paused_part = "wait 500\nkey Down\nwait 300\nkey p\nwait 30000\n"
    paused = headless_screen("serpent", paused_part, folder, folder, env)
    serpent = Program("serpent", display_name, env, folder,
                      DOSDECK_INPUT=script_file(folder, "held.txt", paused_part + "live\n"))
    serpent.shows(lambda shot: shot == paused, "the paused game")
    with window_stays(display_name, serpent.window, "while F9 was held"):
        xdotool(env, "keydown", "F9")
        time.sleep(1.5)
        xdotool(env, "keyup", "F9")
        serpent.shows(lambda shot: shot != paused, "the game before its pause")
    serpent.keys("Escape", "space")
    serpent.ended("serpent after F9 held")


# serpent paused from 0.9 s to 6.9 s, then moving: F9 goes back into the pause, a second to the start.
PAUSED_THEN_MOVING = "wait 500\nkey Down\nwait 400\nkey p\nwait 6000\nkey p\nwait 500\n"


def rewinds_twice(serpent, paused):
    serpent.keys("F9")
    serpent.shows(lambda shot: shot == paused, "the paused game after F9")
    serpent.keys("F9")
    serpent.shows(lambda shot: shot != paused, "the game before its pause after a second F9")


def keeps_size_and_place(display_name, folder, env):
    paused = headless_screen("serpent", PAUSED_AT_6_S, folder, folder, env)
    serpent = Program("serpent", display_name, env, folder,
                      DOSDECK_INPUT=script_file(folder, "moving.txt", PAUSED_THEN_MOVING + "live\n"))
    xdotool(env, "windowsize", "--sync", serpent.window, 700, 520)
    xdotool(env, "windowmove", "--sync", serpent.window, 101, 60)
    placed = geometry(env, serpent.window)
    assert placed[2:] == (700, 520), placed
    with window_stays(display_name, serpent.window):
        rewinds_twice(serpent, paused)
        assert geometry(env, serpent.window) == placed, \
            f"F9 moved or sized the window: {placed} -> {geometry(env, serpent.window)}"
    serpent.keys("Escape", "space")
    serpent.ended("serpent after rewinds in a placed window")


def keeps_full_screen(display_name, folder, env):
    """Full screen needs a window manager that grants it."""
    manager = subprocess.Popen(["openbox"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        wait_for_window_manager(display_name)
        paused = headless_screen("serpent", PAUSED_AT_6_S, folder, folder, env)
        serpent = Program("serpent", display_name, env, folder,
                          DOSDECK_INPUT=script_file(folder, "moving.txt", PAUSED_THEN_MOVING + "live\n"))
        serpent.keys("alt+Return")
        for _ in range(200):
            if geometry(env, serpent.window)[2:] == (1280, 1024):
                break
            assert serpent.damage.next(PATIENCE), "Alt+Enter did not fill the screen"
        full = geometry(env, serpent.window)
        assert full[2:] == (1280, 1024), f"Alt+Enter did not fill the screen: {full}"
        with window_stays(display_name, serpent.window):
            rewinds_twice(serpent, paused)
            assert geometry(env, serpent.window) == full, f"F9 left full screen: {geometry(env, serpent.window)}"
        serpent.keys("Escape", "space")
        serpent.ended("serpent after a rewind in full screen")
    finally:
        manager.terminate()
        manager.wait()


# Each recorded session: the program, the session it resumes, and the keys then typed in the window.
RECORDED = [
    ("serpent, one rewind", "serpent", "wait 500\nkey Down\nwait 500\nkey p\nwait 7000\nlive\n",
     ["F9", "p", "Escape", "space"]),
    ("serpent, two rewinds", "serpent", "wait 500\nkey Down\nwait 500\nkey p\nwait 9000\nlive\n",
     ["F9", "F9", "Escape", "space"]),
    ("blockfall, one rewind", "blockfall",
     "wait 300\nkey p\nwait 500\nkey Left\nwait 300\nkey Space\nwait 1500\nkey Right\nwait 4000\nlive\n",
     ["F9", "Escape", "space"]),
    ("serpent resumed, then rewound", "serpent", "wait 500\nkey Down\nwait 300\nkey p\nwait 6000\nlive\n",
     ["p", "Up", "F9", "p", "Escape", "space"]),
]


def recordings_replay_whole(display_name, folder, env):
    for what, program, resumed, typed in RECORDED:
        recording = os.path.join(folder, re.sub(r"\W+", "-", what) + ".txt")
        started = Program(program, display_name, env, folder, DOSDECK_RECORD=recording,
                          DOSDECK_INPUT=script_file(folder, "resumed.txt", resumed))
        started.keys(*typed)
        errors = started.ended(what)
        try:
            replays_whole(program, recording, folder, env, errors)
        except AssertionError as failure:
            raise AssertionError(f"{what}: {failure}") from None


def recorded_program_time(script):
    return sum(float(ms) for ms in re.findall(r"^wait (\S+)$", script, re.M)) / 1000


# Paused at 0.7 s, live at 6.3 s.
BEFORE_SIGNAL = "wait 300\nkey Down\nwait 400\nkey p\nwait 5600\n"


def stopped_around_f9(display_name, folder, env, delay_ms, paused, failures):
    name = f"signal-{delay_ms}"
    recording = os.path.join(folder, f"{name}.txt")
    snapshot = os.path.join(folder, f"{name}.bmp")
    try:
        serpent = Program("serpent", display_name, env, folder, DOSDECK_RECORD=recording, DOSDECK_SNAPSHOT=snapshot,
                          DOSDECK_INPUT=script_file(folder, f"{name}-resumed.txt", BEFORE_SIGNAL + "live\n"))
        # p reaches the game once it plays live, at 6.3 s, and resumes it: F9 comes after that.
        serpent.keys("p", window=True)
        serpent.shows(lambda shot: shot != paused, "the game resumed", window=True)
        serpent.keys("F9", window=True)
        time.sleep(delay_ms / 1000)  # the moment the signal comes is what is tested
        serpent.process.send_signal(signal.SIGINT)
        serpent.ended(f"serpent stopped {delay_ms} ms after F9", -signal.SIGINT)
        assert os.path.getsize(snapshot) == SNAPSHOT_BYTES, f"{delay_ms} ms: no snapshot"
        script = replays_whole("serpent", recording, folder, env, None)
        # F9 came at 6.3 s or later: the rewind's moment is 1.3 s at least.
        assert recorded_program_time(script) >= 1.3, \
            f"{delay_ms} ms: the recording holds {recorded_program_time(script):.2f} s, not 1.3 s:\n{script}"
    except Exception as failure:  # noqa: BLE001 - a thread's failure is reported by the test
        failures.append(f"{delay_ms} ms: {type(failure).__name__}: {failure}")


def signals_around_f9(display_name, folder, env):
    failures = []
    paused = headless_screen("serpent", BEFORE_SIGNAL, folder, folder, env)
    runs = [threading.Thread(target=stopped_around_f9, args=(display_name, folder, env, delay, paused, failures))
            for delay in (0, 5, 10, 20, 50, 100, 200, 600)]
    for run in runs:
        run.start()
    for run in runs:
        run.join()
    assert not failures, "\n".join(failures)


def picdial_ends_on_f9(display_name, folder, env, pictures):
    picdial = Program("picdial", display_name, env, pictures, DOSDECK_SNAPSHOT=os.path.join(folder, "picdial.bmp"))
    picdial.keys("F9")
    picdial.ended("picdial after F9")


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
        recordings_replay_whole(name, folder, env)
        signals_around_f9(name, folder, env)
        if os.path.exists(os.path.join(sys.argv[1], "picdial")):
            picdial_ends_on_f9(name, folder, env, sys.argv[2])
        print("ok: F9 rewound in the same window, kept its place, and recordings replay whole")


if __name__ == "__main__":
    main()
