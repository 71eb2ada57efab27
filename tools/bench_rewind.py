#!/usr/bin/python3
"""How long F9 takes in a window under Xvfb, for sessions of 1 minute to 8 hours.

Each game starts from a script of the session that ends in `live` (a rewind
of the same session played live has the same to do) and is rewound with F9
once it plays live, which it does once its processes have gone quiet:

- serpent in play, steered round a small square all the while;
- tilepair with the mouse moving over the board every 16 ms (its game is
  over after 120 s, and its end box waits for a key from then on).

Measured, after F9 typed through XTEST:
- to the first frame the window shows after it (X's damage notices), which
  is the rewound screen where the window stays (not with a new window),
  over 20 F9s half a second apart in each session;
- to the program's end, from Esc and Space typed right after F9, which end
  either game: an upper bound of the time to live play again;
- whether the window was unmapped or another mapped;
- the memory (proportional set size) of all the program's processes, before
  F9 and after it.

    tools/bench_rewind.py BIN_DIR PICTURES_DIR [--rounds N] [--tries N] [--minutes 1,10,60,480]
                          [--programs serpent,tilepair]
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "platform", "testing"))
from processes import stat_fields, tree  # noqa: E402
from xwindow import MapWatch, find_window, private_display, require, xdotool  # noqa: E402

TICKS = os.sysconf("SC_CLK_TCK")


def serpent_session(minutes):
    """Right, Down, Left, Up every 460 ms: a loop that never meets a wall."""
    lines, at, turn = ["wait 300"], 0, 0
    while at < minutes * 60_000:
        lines += [f"key {('Right', 'Down', 'Left', 'Up')[turn % 4]}", "wait 460"]
        at, turn = at + 460, turn + 1
    return "\n".join(lines + ["live"]) + "\n"


def tilepair_session(minutes):
    lines = []
    for i in range(minutes * 60_000 // 16):
        lines += [f"mouse {100 + i * 7 % 400} {100 + i * 3 % 300}", "wait 16"]
    return "\n".join(lines + ["live"]) + "\n"


SESSIONS = {"serpent": (serpent_session, ["Escape", "space"]), "tilepair": (tilepair_session, ["Escape", "space"])}


def cpu_seconds(pids):
    total = 0
    for pid in pids:
        if fields := stat_fields(pid):
            total += (int(fields[11]) + int(fields[12])) / TICKS
    return total


def memory_mb(pids):
    total = 0
    for pid in pids:
        try:
            with open(f"/proc/{pid}/smaps_rollup") as rollup:
                total += sum(int(line.split()[1]) for line in rollup if line.startswith("Pss:"))
        except OSError:
            pass
    return total / 1024


def wait_until_live(process, timeout=600):
    """Until the program's processes use less than a fifth of a core."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        pids = tree(process.pid)
        before = cpu_seconds(pids)
        time.sleep(0.3)
        if cpu_seconds(pids) - before < 0.06:
            return
    raise AssertionError("the program never came to play live")


def frames_after_f9(display_name, window, tries):
    """Seconds from each F9, typed through XTEST by this process (no tool to start), to the next time the
    window's content changes; the F9s half a second apart."""
    from Xlib import X, XK, display
    from Xlib.ext import damage, xtest
    x = display.Display(display_name)
    x.damage_query_version()
    x.create_resource_object("window", window).damage_create(damage.DamageReportRawRectangles)
    f9 = x.keysym_to_keycode(XK.string_to_keysym("F9"))
    seen = []
    for _ in range(tries):
        x.sync()
        while x.pending_events():
            x.next_event()
        started = time.monotonic()
        xtest.fake_input(x, X.KeyPress, f9)
        xtest.fake_input(x, X.KeyRelease, f9)
        x.flush()
        while time.monotonic() - started < 5:
            if not x.pending_events():
                time.sleep(0.0001)
            elif type(x.next_event()).__name__ == "DamageNotify":  # the class Xlib loaded for itself
                seen.append(time.monotonic() - started)
                break
        time.sleep(0.5)
    x.close()
    return seen


def ended_within(process, seconds):
    try:
        process.wait(timeout=seconds)
        return True
    except subprocess.TimeoutExpired:
        return False


def end_by_keys(process, env, name, keys):
    """Types the keys that end the program into its window (which, before the window stayed, may be a new
    one) until it has ended."""
    while process.poll() is None:
        for window in xdotool(env, "search", "--name", f"^{name}$").split():
            subprocess.run(["xdotool", "windowfocus", "--sync", window], env=env, capture_output=True)
            subprocess.run(["xdotool", "key", *keys], env=env, capture_output=True)
        ended_within(process, 1)


def one_rewind(program, session, display_name, env, cwd, keys, with_keys, tries=1):
    """F9 alone (the frame after it, the window, memory once quiet again), or F9 with the keys that end the
    program typed at once (the time to its end)."""
    with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False) as script:
        script.write(session)
    process = subprocess.Popen([program], cwd=cwd, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.PIPE, text=True, env=dict(env, DOSDECK_INPUT=script.name))
    try:
        window = find_window(env, os.path.basename(program), process)
        started = time.monotonic()
        wait_until_live(process)
        result = dict(resumed=time.monotonic() - started)
        xdotool(env, "windowfocus", "--sync", window)
        result["before"] = memory_mb(tree(process.pid))
        if with_keys:
            typed = time.monotonic()
            xdotool(env, "key", "F9", *keys)
            result["lost"] = not ended_within(process, 5)
            result["end"] = time.monotonic() - typed
            end_by_keys(process, env, os.path.basename(program), keys)
        else:
            watch = MapWatch(display_name, window)
            result["frames"] = frames_after_f9(display_name, window, tries)
            wait_until_live(process)
            result["after"] = memory_mb(tree(process.pid))
            result["unmapped"] = any(n[0] in ("unmap", "destroy", "map") for n in watch.collect())
            watch.close()
            end_by_keys(process, env, os.path.basename(program), keys)
        assert process.returncode == 0, process.stderr.read()
        return result
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
        os.unlink(script.name)


def main():
    parser = argparse.ArgumentParser(prog="tools/bench_rewind.py", description=__doc__.split("\n\n")[0])
    parser.add_argument("bin_dir")
    parser.add_argument("pictures")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--tries", type=int, default=20, help="F9s in each session for the time to the next frame")
    parser.add_argument("--minutes", default="1,10,60,480")
    parser.add_argument("--programs", default="serpent,tilepair")
    options = parser.parse_args()
    if not os.access(os.path.join(options.bin_dir, "serpent"), os.X_OK):
        parser.error(f"no serpent in {options.bin_dir}: name the folder of the built programs")
    if not os.path.isfile(os.path.join(options.pictures, "CELLS12.bmp")):
        parser.error(f"no CELLS12.bmp in {options.pictures}: name the folder of the pictures")
    require()
    with private_display("dosdeck-bench-rewind-") as (display_name, _, env):
        for name in options.programs.split(","):
            make, keys = SESSIONS[name]
            for minutes in map(int, options.minutes.split(",")):
                session = make(minutes)
                rounds = 1 if minutes >= 60 else options.rounds
                program = os.path.join(os.path.abspath(options.bin_dir), name)
                alone = [one_rewind(program, session, display_name, env, options.pictures, keys, False, options.tries)
                         for _ in range(rounds)]
                ended = [one_rewind(program, session, display_name, env, options.pictures, keys, True)
                         for _ in range(rounds)]
                frames = sorted(f * 1000 for r in alone for f in r["frames"])
                frame = (f"median {statistics.median(frames):.1f} ms, p90 {frames[int(len(frames) * 0.9) - 1]:.1f} ms, "
                         f"worst {frames[-1]:.1f} ms of {len(frames)}" if frames else "none seen")
                lost = sum(r["lost"] for r in ended)
                print(f"{name} {minutes:>3} min: F9 to the next frame {frame}; "
                      f"F9 and keys to the end {statistics.median(r['end'] for r in ended) * 1000:.0f} ms"
                      f"{f' (the keys lost in {lost} of {rounds})' if lost else ''}; "
                      f"window unmapped: {any(r['unmapped'] for r in alone)}; "
                      f"memory {alone[-1]['before']:.0f} -> {alone[-1]['after']:.0f} MB; "
                      f"resumed in {statistics.median(r['resumed'] for r in alone):.1f} s; {rounds} rounds",
                      flush=True)


if __name__ == "__main__":
    main()
