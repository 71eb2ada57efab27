#!/usr/bin/env python3
"""The games' processes in a fake window, with no X server: the window's
process, the program's, its paused copies and the link between them, driven
as a user and a hostile system would, each wait for an event (the window's
news, a process's end), none for a time.

- A close ends the program with status 0 in each state (in play, paused,
  right after F9, in the rewound play, at the end screen), every time, and
  leaves no process behind.
- The program's process killed: the window's process ends too, at once.
- Every copy killed, as the kernel's OOM killer would: F9 does nothing,
  play goes on and the user is told; the recording replays.
- The window system lost: status 1, snapshot written, the recording replays
  to the screen shown last.
- The tape: random sessions of each game with F9 single, held and in bursts,
  pauses and closes, each recorded; each recording replays headless to the
  live session's final screen, none is only its header, and no process of
  the program is left.

    fake_window_test.py BIN_DIR FAKE_WINDOW_LIB_DIR PICTURES_DIR [--tape]

With --tape, only the tape's random sessions (DOSDECK_TEST_SEED gives the
seed; a failure names the one it had); without, all the rest.
"""
import os
import random
import re
import select
import shutil
import signal
import socket
import subprocess
import sys
import tempfile

KEY = {"Right": 0x4D00, "Left": 0x4B00, "Up": 0x4800, "Down": 0x5000, "p": 0x1970, "Esc": 0x011B,
       "F9": 0x4300, "Space": 0x3920, "Enter": 0x1C0D}
HASH = re.compile(r"screen sha256 ([0-9a-f]{64})")
SNAPSHOT_BYTES = 118 + 320 * 480
# A generous bound on a wait for something that happens at once; reached only when it never does.
PATIENCE = 60


def processes_running(executable):
    """The processes that run this copy of a program."""
    found = set()
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                if os.readlink(f"/proc/{entry}/exe") == executable:
                    found.add(int(entry))
            except OSError:
                pass
    return found


def parent_of(pid):
    try:
        with open(f"/proc/{pid}/stat") as stat:
            return int(stat.read().rsplit(")", 1)[1].split()[1])
    except OSError:
        return None


class Game:
    """One game started in the fake window, from a folder of its own whose
    lib/dosdeck/ holds the fake window library."""

    def __init__(self, place, program, cwd, record=True):
        self.place, self.program = place, program
        self.executable = os.path.join(place.bin, program)
        ours, theirs = socket.socketpair()
        self.link = ours
        env = {k: v for k, v in os.environ.items() if not k.startswith("DOSDECK_")}
        self.recording = os.path.join(place.folder, f"{program}.txt")
        self.snapshot = os.path.join(place.folder, f"{program}.bmp")
        env.update(DOSDECK_FAKE_WINDOW=str(theirs.fileno()), DOSDECK_SNAPSHOT_HASH="1",
                   DOSDECK_SNAPSHOT=self.snapshot, DOSDECK_DRIVE_C=os.path.join(place.folder, "c"),
                   DOSDECK_VIDEO="window")
        if record:
            env["DOSDECK_RECORD"] = self.recording
        self.env = env
        self.cwd = cwd
        self.process = subprocess.Popen([self.executable], cwd=cwd, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, env=env,
                                        pass_fds=(theirs.fileno(),))
        theirs.close()
        self.heard = b""
        self.frames = 0
        self.wait_for("open")
        self.wait_for("frame")

    def wait_for(self, *news, may_end=False):
        """Until the window says one of these; false if the program ends first and may, else fails."""
        while True:
            if b"\n" in self.heard:
                line, self.heard = self.heard.split(b"\n", 1)
                if line == b"frame":
                    self.frames += 1
                if line.decode() in news:
                    return True
                continue
            ready, _, _ = select.select([self.link], [], [], PATIENCE)
            assert ready, f"{self.program}: the window never said {news}"
            chunk = self.link.recv(65536)
            if not chunk and may_end:
                return False
            assert chunk, f"{self.program} ended before its window said {news}: {self.end()[1]}"
            self.heard += chunk

    def tell(self, *lines):
        """What the user does; nothing once the window has gone with its program."""
        try:
            self.link.sendall("".join(line + "\n" for line in lines).encode())
        except BrokenPipeError:
            pass

    def keys(self, *names):
        self.tell(*(f"key {KEY[name]}" for name in names))

    def end(self):
        """Its status and what it said, once it has ended by itself."""
        try:
            _, errors = self.process.communicate(timeout=PATIENCE)
        except subprocess.TimeoutExpired:
            self.process.kill()
            _, errors = self.process.communicate()
            raise AssertionError(f"{self.program} did not end: {errors}")
        self.link.close()
        return self.process.returncode, errors

    def program_process(self):
        """The first process of the program, the window's process's child."""
        for _ in range(PATIENCE * 1000):
            children = [pid for pid in processes_running(self.executable) if parent_of(pid) == self.process.pid]
            if children:
                return children[0]
        raise AssertionError("the program's process never appeared")


class Place:
    """A folder with bin/ (copies of the programs) and lib/ (the fake window library)."""

    def __init__(self, bin_dir, lib_dir):
        self.folder = tempfile.mkdtemp(prefix="dosdeck-fake-window-")
        self.bin = os.path.join(self.folder, "bin")
        os.makedirs(self.bin)
        os.symlink(os.path.abspath(lib_dir), os.path.join(self.folder, "lib"))
        for program in ("serpent", "blockfall", "tilepair"):
            shutil.copy2(os.path.join(bin_dir, program), self.bin)
        self.bin_dir = os.path.abspath(bin_dir)

    def left_behind(self):
        return set().union(*(processes_running(os.path.join(self.bin, p)) for p in ("serpent", "blockfall", "tilepair")))


def replays_to(game, live_errors, what):
    script = open(game.recording).read()
    body = [line for line in script.splitlines() if line and not line.startswith("#") and not line.startswith("time ")]
    assert body, f"{what}: the recording is only its header:\n{script}"
    env = {k: v for k, v in game.env.items() if k not in ("DOSDECK_RECORD", "DOSDECK_SNAPSHOT", "DOSDECK_FAKE_WINDOW")}
    replay = subprocess.run([os.path.join(game.place.bin_dir, game.program)], cwd=game.cwd, stdin=subprocess.DEVNULL,
                            capture_output=True, text=True, timeout=PATIENCE,
                            env=dict(env, DOSDECK_VIDEO="headless", DOSDECK_INPUT=game.recording))
    assert replay.returncode == 0, f"{what}: the recording replays with {replay.returncode}: {replay.stderr}\n{script}"
    live = HASH.findall(live_errors)
    assert len(live) == 1, f"{what}: {len(live)} screen hashes printed, not one: {live_errors}"
    assert HASH.findall(replay.stderr) == live, f"{what}: the replay ends on another screen:\n{script}"


# Each state a close may come in: what is typed first.
CLOSE_STATES = {
    "serpent in play": ("serpent", ["Right", "Down"]),
    "serpent paused": ("serpent", ["Right", "p"]),
    "serpent right after F9": ("serpent", ["Right", "F9"]),
    "serpent after F9, F9 held": ("serpent", ["Right"] + ["F9"] * 30),
    "serpent at its end screen": ("serpent", ["Esc"]),
    "blockfall at its start pause": ("blockfall", []),
    "blockfall paused": ("blockfall", ["Space", "p"]),
    "blockfall paused after F9": ("blockfall", ["Space", "p", "F9"]),
    "tilepair in play": ("tilepair", ["F9"]),
}


def closes(place, pictures, rounds):
    for what, (program, keys) in CLOSE_STATES.items():
        for _ in range(rounds):
            game = Game(place, program, pictures, record=False)
            game.keys(*keys)
            game.tell("close")
            status, errors = game.end()
            assert status == 0, f"{what}: a close ended {program} with {status}: {errors}"
            assert not place.left_behind(), f"{what}: processes left behind: {place.left_behind()}"


def program_killed(place, pictures):
    game = Game(place, "serpent", pictures)
    game.keys("Right")
    os.kill(game.program_process(), signal.SIGKILL)
    status, errors = game.end()
    assert status == -signal.SIGKILL, f"serpent whose program was killed ended with {status}: {errors}"
    assert not place.left_behind(), f"processes left behind: {place.left_behind()}"


def copies_killed(place, pictures):
    game = Game(place, "serpent", pictures)
    game.keys("Right")
    program = game.program_process()
    # A copy is kept at the first poll; the frames after a key show it was taken in.
    game.keys("Down")
    for _ in range(3):
        game.wait_for("frame")
    copies = place.left_behind() - {game.process.pid, program}
    assert copies, "the game kept no copy"
    for pid in copies:
        os.kill(pid, signal.SIGKILL)
    game.keys("F9", "Left")
    game.wait_for("frame")
    game.tell("close")
    status, errors = game.end()
    assert status == 0, f"serpent with its copies killed ended with {status}: {errors}"
    assert "cannot rewind" in errors, errors
    assert not place.left_behind(), f"processes left behind: {place.left_behind()}"
    replays_to(game, errors, "copies killed")


def display_lost(place, pictures):
    for keys in ([], ["Right", "Down"], ["Right", "F9"], ["Right", "p"]):
        game = Game(place, "serpent", pictures)
        game.keys(*keys)
        game.tell("lose")
        status, errors = game.end()
        assert status == 1, f"serpent whose display was lost after {keys} ended with {status}: {errors}"
        assert "the connection to the fake display was lost" in errors, errors
        assert os.path.getsize(game.snapshot) == SNAPSHOT_BYTES, "no snapshot"
        assert not place.left_behind(), f"processes left behind: {place.left_behind()}"
        replays_to(game, errors, f"display lost after {keys}")


def tape(place, pictures, sessions, seed):
    steer = {"serpent": ["Right", "Down", "Left", "Up", "p"], "blockfall": ["Space", "Left", "Right", "Up", "Down", "p"],
             "tilepair": ["Right", "Down", "Enter"]}
    chance = random.Random(seed)
    for number in range(sessions):
        program = ("serpent", "blockfall", "tilepair")[number % 3]
        game = Game(place, program, pictures)
        # A game may end by itself on the way (a key at its end screen).
        going = True
        for _ in range(chance.randrange(5, 25)):
            if not going:
                break
            roll = chance.random()
            if roll < 0.15:
                game.keys("F9")
            elif roll < 0.2:
                game.keys(*["F9"] * chance.randrange(2, 30))  # held
            elif roll < 0.22:
                game.keys(*["F9"] * 500)  # a burst
            else:
                game.keys(chance.choice(steer[program]))
            # A while: a frame shown, or a wait of the window's with nothing shown.
            for _ in range(chance.randrange(0, 4)):
                going = going and game.wait_for("frame", "tick", may_end=True)
        game.tell("close")
        status, errors = game.end()
        what = f"session {number} of {program} (seed {seed})"
        assert status == 0, f"{what} ended with {status}: {errors}"
        assert not place.left_behind(), f"{what}: processes left behind: {place.left_behind()}"
        replays_to(game, errors, what)


def main():
    bin_dir, lib_dir, pictures = sys.argv[1:4]
    seed = int(os.environ.get("DOSDECK_TEST_SEED", random.randrange(1 << 30)))
    place = Place(bin_dir, lib_dir)
    try:
        if "--tape" in sys.argv:
            tape(place, pictures, sessions=9, seed=seed)
        else:
            closes(place, pictures, rounds=12)
            program_killed(place, pictures)
            copies_killed(place, pictures)
            display_lost(place, pictures)
    finally:
        for pid in place.left_behind():
            os.kill(pid, signal.SIGKILL)
        shutil.rmtree(place.folder, ignore_errors=True)
    print(f"ok: the tape's sessions (seed {seed})" if "--tape" in sys.argv
          else "ok: closes in every state, killed processes and a lost display in a fake window")


if __name__ == "__main__":
    main()
