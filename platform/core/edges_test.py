#!/usr/bin/env python3
"""The programs at the edges of what the system gives them: closed
descriptors, scripts that cannot be read, replays that end early, file size
limits, parallel and read-only captures, endless input, FIFOs that block,
crashes on a terminal, control bytes in messages and output that cannot be
written. Each case names what it found wrong.

    edges_test.py BIN_DIR SOURCE_DIR
"""
import os
import pty
import resource
import select
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import termios
import time

BIN = os.path.abspath(sys.argv[1])
SOURCE = os.path.abspath(sys.argv[2])
SNAPSHOT_BYTES = 118 + 320 * 480
# AddressSanitizer keeps freed memory for a while and takes SIGSEGV for its own report.
SANITIZED = b"__asan_init" in open(os.path.join(BIN, "serpent"), "rb").read()
# bmpview: a key saves the screen, another ends.
BMPVIEW_SCRIPT = "wait 200\nkey Space\nwait 200\nkey Space\n"


def program(name):
    return os.path.join(BIN, name)


def environment(folder, **settings):
    env = {k: v for k, v in os.environ.items() if not k.startswith("DOSDECK_")}
    env.update(DOSDECK_DRIVE_C=os.path.join(folder, "c"), DOSDECK_VIDEO="headless")
    env.update(settings)
    return env


def run(name, folder, stdin=subprocess.DEVNULL, timeout=20, preexec=None, **settings):
    return subprocess.run([program(name)], stdin=stdin, capture_output=True, env=environment(folder, **settings),
                          timeout=timeout, preexec_fn=preexec, cwd=folder)


def write(folder, name, text):
    path = os.path.join(folder, name)
    with open(path, "w") as out:
        out.write(text)
    return path


def file_size_limit(limit):
    def limited():
        resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
    return limited


def no_core_dumps():
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))


def closed_stdin(folder):
    """A closed standard input is the end of input, not the stop signals' wake pipe."""
    script = write(folder, "live.txt", "wait 50\nlive\n")
    for name, settings in [("sinroot", {}), ("serpent", {}), ("spiralfill", {}), ("serpent", {"DOSDECK_INPUT": script})]:
        process = subprocess.Popen([program(name)], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL, env=environment(folder, **settings),
                                   preexec_fn=lambda: os.close(0))
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
            raise AssertionError(f"{name} {settings} with standard input closed never ended")


def closed_stdout_is_not_reused(folder):
    """blurkern with standard output closed: its screen output fails, and none of it lands in gauss.txt."""
    shutil.rmtree(os.path.join(folder, "c"), ignore_errors=True)
    result = subprocess.run([program("blurkern")], stdin=subprocess.DEVNULL, stderr=subprocess.PIPE,
                            env=environment(folder), timeout=10, preexec_fn=lambda: os.close(1))
    gauss = open(os.path.join(folder, "c", "tc", "mycode", "gauss.txt")).read()
    assert "result1=" not in gauss, "blurkern's screen output went into gauss.txt"
    assert result.returncode == 1, f"blurkern with standard output closed ended with {result.returncode}"


def scripts_refused(folder):
    big = os.path.join(folder, "big.txt")
    with open(big, "wb") as out:
        out.truncate(64 * 1024 * 1024 + 1)
    cases = [
        ("/proc/self/mem", "/proc/self/mem: cannot read the input script: Input/output error"),
        (big, f"{big}: the input script is larger than 64 MiB"),
    ]
    for script, message in cases:
        result = run("serpent", folder, DOSDECK_INPUT=script)
        assert result.returncode == 2, f"script {script} ran: status {result.returncode}"
        assert message in result.stderr.decode(), f"script {script}: {result.stderr!r}"


def replays_ending_early(folder):
    early = write(folder, "early.txt", "wait 100\nkey Esc\nwait 100\nkey Space\nwait 100\ncheck " + "0" * 64 + "\n")
    result = run("serpent", folder, DOSDECK_INPUT=early)
    assert result.returncode == 3, f"a check after the end passed: status {result.returncode}"
    assert f"{early}:6: the program ended before this line" in result.stderr.decode(), result.stderr
    snap = write(folder, "snap.txt", "wait 100\nkey Esc\nwait 100\nkey Space\nwait 100\nsnap never.bmp\n")
    result = run("serpent", folder, DOSDECK_INPUT=snap)
    assert result.returncode == 3 and f"{snap}:6: the program ended" in result.stderr.decode(), result.stderr
    # Keys and waits that come after the end only close the program.
    closing = write(folder, "closing.txt", "wait 100\nkey Esc\nwait 100\nkey Space\nwait 100\nkey Space\nwait 100\n")
    result = run("serpent", folder, DOSDECK_INPUT=closing)
    assert result.returncode == 0, f"trailing keys failed the replay: {result.stderr!r}"
    # Two keys swapped: the snake dies before the checks that would differ.
    lines = open(os.path.join(SOURCE, "replays", "serpent", "six_foods.txt")).read().split("\n")
    assert lines[14] == "key Left" and lines[16] == "key Up", "six_foods.txt changed; pick two other keys"
    lines[14], lines[16] = lines[16], lines[14]
    swapped = write(folder, "swapped.txt", "\n".join(lines))
    result = run("serpent", folder, DOSDECK_INPUT=swapped)
    assert result.returncode == 3, f"six_foods with two keys swapped passed: {result.returncode}"


def appends_cut_back(folder):
    """blurkern past the file size limit: gauss.txt as it was, a message, status 1."""
    gauss = os.path.join(folder, "c", "tc", "mycode", "gauss.txt")
    os.makedirs(os.path.dirname(gauss), exist_ok=True)
    before = b"an older table\n" * 20
    for limit in (len(before), len(before) + 200):
        with open(gauss, "wb") as out:
            out.write(before)
        result = run("blurkern", folder, preexec=file_size_limit(limit))
        assert result.returncode == 1, f"blurkern at a limit of {limit} bytes ended with {result.returncode}"
        assert b"could not write" in result.stderr and b"File too large" in result.stderr, result.stderr
        assert open(gauss, "rb").read() == before, f"a limit of {limit} bytes left gauss.txt changed"


def snapshots_whole(folder):
    """A snapshot that cannot be written whole leaves the older one as it was."""
    end = os.path.join(folder, "end.bmp")
    older = b"an older snapshot" * 100
    script = write(folder, "snap-here.txt", f"wait 100\nsnap {end}\n")
    for settings in ({"DOSDECK_SNAPSHOT": end, "DOSDECK_INPUT": write(folder, "e.txt", "wait 100\n")},
                     {"DOSDECK_INPUT": script}):
        with open(end, "wb") as out:
            out.write(older)
        result = run("serpent", folder, preexec=file_size_limit(4096), **settings)
        assert result.returncode == 1, f"{settings}: a snapshot past the size limit ended with {result.returncode}"
        assert open(end, "rb").read() == older, f"{settings}: the older snapshot was damaged"
        leftovers = [name for name in os.listdir(folder) if name.startswith("end.bmp.")]
        assert not leftovers, f"{settings}: left behind {leftovers}"
    result = run("serpent", folder, DOSDECK_INPUT=write(folder, "bad-snap.txt", "wait 100\nsnap /nonexistent/x.bmp\n"))
    assert result.returncode == 1 and result.stderr.decode().startswith(
        f"{folder}/bad-snap.txt:2: cannot write the screen to /nonexistent/x.bmp"), result.stderr


def parallel_appends(folder):
    """200 blurkern runs at once each append their table whole."""
    gauss = os.path.join(folder, "c", "tc", "mycode", "gauss.txt")
    alone = run("blurkern", folder)
    assert alone.returncode == 0, alone
    table = open(gauss, "rb").read()
    os.remove(gauss)
    runs = 50 if SANITIZED else 200
    processes = [subprocess.Popen([program("blurkern")], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.PIPE, cwd=folder, env=environment(folder)) for _ in range(runs)]
    for process in processes:
        errors = process.stderr.read()
        assert process.wait(timeout=60) == 0, f"a blurkern among {runs} at once failed: {errors!r}"
    appended = open(gauss, "rb").read()
    whole = 0
    while appended[whole * len(table):(whole + 1) * len(table)] == table:
        whole += 1
    assert whole == runs, f"only the first {whole} of {runs} tables are whole"


def keeping_umask(mask):
    def kept():
        os.umask(mask)
    return kept


def replaced_files(folder):
    """A snapshot, a snap line and bmpview's capture each replace their file: its mode is kept, and a link of
    its name is replaced while what it points to is left alone."""
    picture(folder)
    capture = os.path.join(folder, "c", "tc", "SCREEN.BMP")
    os.makedirs(os.path.dirname(capture), exist_ok=True)
    end = os.path.join(folder, "end.bmp")
    writers = [
        ("DOSDECK_SNAPSHOT", end, "serpent", b"", {"DOSDECK_SNAPSHOT": end, "DOSDECK_INPUT": write(folder, "w.txt", "wait 100\n")}),
        ("a snap line", end, "serpent", b"", {"DOSDECK_INPUT": write(folder, "snap.txt", f"wait 100\nsnap {end}\n")}),
        ("the capture", capture, "bmpview", b"colours4.bmp\n", {"DOSDECK_INPUT": write(folder, "capture.txt", BMPVIEW_SCRIPT)}),
    ]
    victim = os.path.join(folder, "victim.txt")
    for what, target, name, typed, settings in writers:
        for mode in (0o600, 0o640):
            with open(target, "wb") as out:
                out.write(b"older")
            os.chmod(target, mode)
            result = subprocess.run([program(name)], input=typed, capture_output=True, cwd=folder, timeout=20,
                                    env=environment(folder, **settings), preexec_fn=keeping_umask(0o022))
            assert result.returncode == 0, f"{what}: {result}"
            assert open(target, "rb").read(2) == b"BM", f"{what} did not replace the file"
            got = stat.S_IMODE(os.stat(target).st_mode)
            assert got == mode, f"{what} made a {mode:o} file {got:o}"
        os.remove(target)
        with open(victim, "wb") as out:
            out.write(b"victim")
        os.symlink(victim, target)
        result = subprocess.run([program(name)], input=typed, capture_output=True, cwd=folder, timeout=20,
                                env=environment(folder, **settings))
        assert result.returncode == 0, f"{what} onto a link: {result}"
        assert not os.path.islink(target), f"{what} left the link"
        assert open(victim, "rb").read() == b"victim", f"{what} wrote through the link"
        os.remove(target)


def picture(folder):
    source = os.path.join(SOURCE, "replays", "bmpview", "colours4.bmp")
    return shutil.copy(source, os.path.join(folder, "colours4.bmp"))


def parallel_captures(folder):
    script = write(folder, "capture.txt", BMPVIEW_SCRIPT)
    picture(folder)
    shutil.rmtree(os.path.join(folder, "c"), ignore_errors=True)
    for _ in range(5):
        processes = [subprocess.Popen([program("bmpview")], stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                      stderr=subprocess.PIPE, cwd=folder,
                                      env=environment(folder, DOSDECK_INPUT=script)) for _ in range(10)]
        # All wait for the name; given it at once, they capture at once.
        time.sleep(0.3)
        for process in processes:
            process.stdin.write(b"colours4.bmp\n")
        for process in processes:
            process.stdin.close()
        for process in processes:
            errors = process.stderr.read()
            process.wait(timeout=30)
            assert process.returncode == 0, f"a capture among ten at once failed: {errors!r}"
    tc = os.path.join(folder, "c", "tc")
    assert os.listdir(tc) == ["SCREEN.BMP"], f"drive C: holds {os.listdir(tc)}"


def read_only_targets(folder):
    picture(folder)
    capture = os.path.join(folder, "c", "tc", "SCREEN.BMP")
    os.makedirs(os.path.dirname(capture), exist_ok=True)
    for path in (capture, os.path.join(folder, "ro.bmp")):
        with open(path, "wb") as out:
            out.write(b"read-only")
        os.chmod(path, 0o444)
    result = subprocess.run([program("bmpview")], input=b"colours4.bmp\n", capture_output=True, cwd=folder,
                            env=environment(folder, DOSDECK_INPUT=write(folder, "capture.txt", BMPVIEW_SCRIPT)),
                            timeout=20)
    assert result.returncode == 1, f"bmpview replaced a read-only SCREEN.BMP: status {result.returncode}"
    assert b"Permission denied" in result.stderr, result.stderr
    ro = os.path.join(folder, "ro.bmp")
    result = run("serpent", folder, DOSDECK_SNAPSHOT=ro, DOSDECK_INPUT=write(folder, "w.txt", "wait 100\n"))
    assert result.returncode == 2 and b"Permission denied" in result.stderr, result
    result = run("serpent", folder, DOSDECK_INPUT=write(folder, "ro.txt", f"wait 100\nsnap {ro}\n"))
    assert result.returncode == 1 and b"Permission denied" in result.stderr, result
    gauss = os.path.join(folder, "c", "tc", "mycode", "gauss.txt")
    os.makedirs(os.path.dirname(gauss), exist_ok=True)
    with open(gauss, "wb") as out:
        out.write(b"kept")
    os.chmod(gauss, 0o444)
    result = run("blurkern", folder)
    assert result.returncode == 1 and b"Permission denied" in result.stderr, result
    for path in (capture, ro, gauss):
        assert open(path, "rb").read() in (b"read-only", b"kept"), f"{path} was written"
        assert stat.S_IMODE(os.stat(path).st_mode) == 0o444, f"{path} was replaced"
        os.chmod(path, 0o644)


def resident_kib(pid):
    for line in open(f"/proc/{pid}/status"):
        if line.startswith("VmRSS:"):
            return int(line.split()[1])
    return 0


def endless_input(folder):
    """However much comes in, memory stays where it was."""
    if SANITIZED:
        print("skipped under the sanitizers, whose quarantine keeps freed memory: endless_input")
        return
    cases = [("serpent", "yes"), ("serpent", "zero"), ("spiralfill", "zero"), ("tromino", "zero")]
    for name, feed in cases:
        stdin = open("/dev/zero", "rb") if feed == "zero" else subprocess.Popen(["yes"], stdout=subprocess.PIPE).stdout
        process = subprocess.Popen([program(name)], stdin=stdin, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL, env=environment(folder))
        stdin.close()
        try:
            time.sleep(0.3)
            start = resident_kib(process.pid)
            time.sleep(1.2)
            grown = resident_kib(process.pid) - start
            assert grown < 4 * 1024, f"{name} fed by {feed} grew by {grown} KiB in 1.2 s"
        finally:
            process.kill()
            process.wait()


def stopped_in_fifo(folder):
    """One SIGTERM ends a program waiting to open a FIFO that nobody opens, or to read one nobody writes to."""
    fifo = os.path.join(folder, "fifo")
    if not os.path.exists(fifo):
        os.mkfifo(fifo)
    cases = [
        ("bmpview", b"fifo\n", {}),
        ("serpent", b"", {"DOSDECK_INPUT": write(folder, "fifo-snap.txt", f"wait 100\nsnap {fifo}\n")}),
        ("serpent", b"", {"DOSDECK_INPUT": write(folder, "short.txt", "wait 100\n"), "DOSDECK_SNAPSHOT": fifo}),
    ]
    # The last case opens the FIFO and writes nothing: bmpview waits in read.
    cases.append(("bmpview", b"fifo\n", {}))
    for number, (name, typed, settings) in enumerate(cases):
        process = subprocess.Popen([program(name)], stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL, cwd=folder, env=environment(folder, **settings))
        process.stdin.write(typed)
        process.stdin.flush()
        writer = None
        try:
            if number == len(cases) - 1:
                writer = open(fifo, "wb")  # once bmpview has opened it to read
            time.sleep(0.5)
            assert process.poll() is None, f"{name} {settings} ended before the signal"
            process.send_signal(signal.SIGTERM)
            status = process.wait(timeout=5)
            assert status == -signal.SIGTERM, f"{name} {settings} ended with {status}"
        except subprocess.TimeoutExpired:
            raise AssertionError(f"{name} {settings} waiting on a FIFO outlived one SIGTERM")
        finally:
            if process.poll() is None:
                process.kill()
                process.wait()
            process.stdin.close()
            if writer:
                writer.close()


def read_for(master, seconds, process=None):
    """What the terminal shows for that long, or until the process has ended; read all the while, so
    that the program never waits for room on the terminal."""
    seen = b""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        try:
            if select.select([master], [], [], 0.1)[0]:
                seen += os.read(master, 65536)
            elif process and process.poll() is not None:
                break
        except OSError:
            break
    return seen


def crash_on_terminal(folder):
    """A crash gives the terminal its modes and colours back."""
    for name in ("segtime", "serpent", "spiralfill"):
        for number in (signal.SIGSEGV, signal.SIGABRT):
            master, slave = pty.openpty()
            before = termios.tcgetattr(slave)
            env = environment(folder)
            process = subprocess.Popen([program(name)], stdin=slave, stdout=slave, stderr=slave, env=env,
                                       preexec_fn=no_core_dumps, start_new_session=True)
            try:
                output = read_for(master, 0.5)
                if name == "spiralfill":
                    os.write(master, b"3\n")
                    output += read_for(master, 0.5)
                process.send_signal(number)
                output += read_for(master, 10, process)
                process.wait(timeout=1)
                what = f"{name} on {signal.Signals(number).name}"
                sanitizer_report = SANITIZED and number == signal.SIGSEGV and process.returncode == 1
                assert process.returncode == -number or sanitizer_report, f"{what}: status {process.returncode}"
                assert termios.tcgetattr(slave) == before, f"{what}: the terminal was left changed"
                if name == "segtime":
                    # After the colours' reset no colour is set again (a sanitizer's report may follow).
                    set_again = output.rfind(b"\x1b[0;") > output.rfind(b"\x1b[0m")
                    assert b"\x1b[0m" in output and not set_again, f"{what}: colours left set: {output[-30:]!r}"
            finally:
                if process.poll() is None:
                    process.kill()
                    process.wait()
                os.close(master)
                os.close(slave)


def unescaped(stderr):
    controls = [b for b in stderr if b < 0x20 and b != 0x0A or 0x7F <= b <= 0x9F]
    return bool(controls) or b"\xc2\x9b" in stderr or b"\xff" in stderr


def control_bytes_escaped(folder):
    for typed in (b"\xc2\x9b2J\n", b"\x9b2J\n", b"\x1b[2J\n", b"\x7f\n"):
        result = subprocess.run([program("primesplit")], input=typed, capture_output=True, env=environment(folder),
                                timeout=10)
        assert not unescaped(result.stderr), f"{typed!r} reached standard error: {result.stderr!r}"
        assert result.returncode == 1, result
    # A terminal title, a bell and a byte that is not UTF-8, in every setting that is named in a message.
    hostile = "x\x1b]0;PWNED\x07\udcff"
    settings = ["DOSDECK_VIDEO", "DOSDECK_TIME", "DOSDECK_SNAPSHOT_HASH", "DOSDECK_CHECKS", "DOSDECK_INPUT",
                "DOSDECK_SNAPSHOT"]
    for setting in settings:
        result = subprocess.run([program("serpent")], capture_output=True, timeout=10, cwd=folder,
                                env=environment(folder, **{setting: hostile + "/x"}))
        assert result.returncode == 2, f"{setting}: {result}"
        assert not unescaped(result.stderr) and b"\\x1b" in result.stderr.lower(), \
            f"{setting} reached standard error: {result.stderr!r}"
    result = subprocess.run([program("serpent"), hostile.encode("utf-8", "surrogateescape")], capture_output=True,
                            timeout=10, env=environment(folder))
    assert result.returncode == 2 and not unescaped(result.stderr), f"an argument reached standard error: {result!r}"


def output_that_cannot_be_written(folder):
    for name in ("perfnum", "reverse4", "sinroot", "blurkern"):
        with open("/dev/full", "wb") as full:
            result = subprocess.run([program(name)], stdin=subprocess.DEVNULL, stdout=full, stderr=subprocess.PIPE,
                                    env=environment(folder), timeout=10)
        assert result.returncode == 1, f"{name} >/dev/full ended with {result.returncode}"
        assert f"{name}: cannot write the standard output: No space left on device".encode() in result.stderr, \
            result.stderr


def main():
    failed = []
    for case in (closed_stdin, closed_stdout_is_not_reused, scripts_refused, replays_ending_early,
                 appends_cut_back, snapshots_whole, parallel_captures, parallel_appends, replaced_files,
                 read_only_targets, endless_input,
                 stopped_in_fifo, crash_on_terminal, control_bytes_escaped, output_that_cannot_be_written):
        with tempfile.TemporaryDirectory(prefix="dosdeck-edges-") as folder:
            try:
                case(folder)
                print("ok:", case.__name__)
            except (AssertionError, OSError, subprocess.SubprocessError) as error:
                print(f"FAILED: {case.__name__}: {error}")
                failed.append(case.__name__)
    if failed:
        sys.exit(f"failed: {', '.join(failed)}")


if __name__ == "__main__":
    main()
