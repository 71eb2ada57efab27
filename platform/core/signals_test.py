#!/usr/bin/env python3
"""Programs stopped by SIGINT, SIGTERM, SIGHUP or SIGQUIT end as any other
way out ends them, then as terminated by the signal.

segtime on a terminal: the terminal gets its modes and its colours back.
serpent headless in a long script: its snapshot is written. spiralfill
waiting for a typed number: it ends at once.

    signals_test.py BIN_DIR
"""
import os
import pty
import resource
import select
import signal
import subprocess
import sys
import tempfile
import termios
import time

COLOURS_SET = b"\x1b[0;97;40m"
COLOURS_RESET = b"\x1b[0m"


def no_core_dumps():
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))


def read_until(master, wanted, timeout):
    seen = b""
    deadline = time.monotonic() + timeout
    while wanted not in seen and time.monotonic() < deadline:
        if select.select([master], [], [], 0.1)[0]:
            seen += os.read(master, 65536)
    assert wanted in seen, f"{wanted!r} did not appear; got {seen[-200:]!r}"
    return seen


def read_to_end(master, process, timeout):
    seen = b""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if select.select([master], [], [], 0.1)[0]:
            try:
                chunk = os.read(master, 65536)
            except OSError:  # the other side is closed once the program has ended
                break
            if not chunk:
                break
            seen += chunk
        elif process.poll() is not None:
            break
    return seen


def environment(folder):
    env = {k: v for k, v in os.environ.items() if not k.startswith("DOSDECK_")}
    env["DOSDECK_DRIVE_C"] = os.path.join(folder, "c")
    return env


def segtime_on_a_terminal(bin_dir, folder, number):
    master, slave = pty.openpty()
    before = termios.tcgetattr(slave)
    segtime = subprocess.Popen([os.path.join(bin_dir, "segtime")], stdin=slave, stdout=slave, stderr=slave,
                               env=environment(folder), preexec_fn=no_core_dumps, start_new_session=True)
    try:
        read_until(master, COLOURS_SET, 10)
        time.sleep(0.3)  # well inside its key polls
        segtime.send_signal(number)
        output = read_to_end(master, segtime, 10)
        status = segtime.wait(timeout=10)
        name = signal.Signals(number).name
        assert status == -number, f"segtime ended on {name} with status {status}"
        assert output.endswith(COLOURS_RESET), f"after {name} the last output was {output[-40:]!r}"
        assert termios.tcgetattr(slave) == before, f"after {name} the terminal was left changed"
    finally:
        if segtime.poll() is None:
            segtime.kill()
        os.close(master)
        os.close(slave)


def serpent_headless(bin_dir, folder):
    script = os.path.join(folder, "long.txt")
    # Paused for weeks of program time, which takes minutes headless.
    open(script, "w").write("wait 400\nkey p\nwait 2000000000\n")
    snapshot = os.path.join(folder, "end.bmp")
    serpent = subprocess.Popen([os.path.join(bin_dir, "serpent")], stdin=subprocess.DEVNULL,
                               stderr=subprocess.PIPE,
                               env=dict(environment(folder), DOSDECK_VIDEO="headless", DOSDECK_INPUT=script,
                                        DOSDECK_SNAPSHOT=snapshot))
    time.sleep(0.5)
    assert serpent.poll() is None, f"serpent ended before the signal: {serpent.stderr.read()}"
    serpent.send_signal(signal.SIGTERM)
    status = serpent.wait(timeout=10)
    assert status == -signal.SIGTERM, f"serpent ended on SIGTERM with status {status}"
    assert os.path.getsize(snapshot) == 118 + 320 * 480, "serpent's snapshot was not written"


def spiralfill_reading(bin_dir, folder):
    reader, writer = os.pipe()
    spiralfill = subprocess.Popen([os.path.join(bin_dir, "spiralfill")], stdin=reader, stdout=subprocess.DEVNULL,
                                  env=environment(folder))
    os.close(reader)
    try:
        time.sleep(0.3)
        spiralfill.send_signal(signal.SIGINT)
        status = spiralfill.wait(timeout=5)
        assert status == -signal.SIGINT, f"spiralfill ended on SIGINT with status {status}"
    finally:
        os.close(writer)


def main():
    bin_dir = sys.argv[1]
    with tempfile.TemporaryDirectory(prefix="dosdeck-signals-") as folder:
        for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT):
            segtime_on_a_terminal(bin_dir, folder, number)
        serpent_headless(bin_dir, folder)
        spiralfill_reading(bin_dir, folder)
    print("ok: stopped programs give everything back, then end as terminated")


if __name__ == "__main__":
    main()
