"""replays/check at its edges: arguments it refuses, kept files it cannot
read, the file a failing check names, and check lines filled in by one replay.

    check_test.py BIN_DIR
"""
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
CHECK = os.path.join(HERE, "check")
BIN = sys.argv[1]
ZEROS = "0" * 64
failures = []


def run(*args, temporary=None):
    """replays/check with no terminal on its standard input; temporary, its
    folder of temporary files."""
    env = dict(os.environ, TMPDIR=temporary) if temporary else None
    done = subprocess.run([sys.executable, CHECK, *args], capture_output=True, text=True, timeout=120,
                          stdin=subprocess.DEVNULL, env=env)
    return done.returncode, done.stdout, done.stderr


def expect(what, condition, detail=""):
    if not condition:
        failures.append(f"{what}\n    {detail}".rstrip())


def refused(args):
    """Exit 2, a usage line, and no traceback."""
    status, out, err = run(*args)
    expect(f"replays/check {' '.join(args)}: status {status}, not 2", status == 2, out + err)
    expect(f"replays/check {' '.join(args)}: no usage line", err.startswith("usage: replays/check"), err)
    expect(f"replays/check {' '.join(args)}: a traceback", "Traceback" not in out + err, err)


def corpus_with(program, session):
    """A corpus of one session copied from replays/; its folder."""
    folder = tempfile.mkdtemp(prefix="dosdeck-check-test-")
    os.makedirs(os.path.join(folder, program))
    for suffix in (".txt", ".end", ".out", ".stdin"):
        source = os.path.join(HERE, program, session + suffix)
        if os.path.exists(source):
            shutil.copy(source, os.path.join(folder, program, session + suffix))
    return folder


for args in (["../../etc"], ["serpent/../../etc"], ["nosuchprogram"], ["serpent/nosuchsession"],
             ["--bin", "/nonexistent", "serpent"], ["--jobs", "0"], ["--jobs", "x"], ["--bogus"],
             ["--yes", "serpent"], ["--update"], ["--corpus", "/nonexistent"], ["--update", "serpent"]):
    refused(args + (["--bin", BIN] if "--bin" not in args else []))

# A .end that is not one: the session fails with the file's name, the rest go on.
folder = corpus_with("picdial", "minute")
for content in ("status x\n", "screen 12\nstatus 0\n", "", "status 0\nstatus 0\n"):
    with open(os.path.join(folder, "picdial", "minute.end"), "w") as end:
        end.write(content)
    status, out, err = run("--bin", BIN, "--corpus", folder)
    expect(f".end {content!r}: status {status}, not 1", status == 1, out + err)
    expect(f".end {content!r}: no FAILED naming the .end", "minute.end" in out and "FAILED" in out, out + err)
    expect(f".end {content!r}: a traceback", "Traceback" not in out + err, err)
shutil.rmtree(folder)

# A check that fails names the session's own script, at its line.
folder = corpus_with("picdial", "minute")
script = os.path.join(folder, "picdial", "minute.txt")
lines = open(script).read().splitlines()
third = [i for i, line in enumerate(lines) if line.startswith("check ")][2]
kept = lines[third]
lines[third] = "check " + ZEROS
with open(script, "w") as out:
    out.write("\n".join(lines) + "\n")
status, out, err = run("--bin", BIN, "--corpus", folder)
expect(f"a wrong check: status {status}, not 1", status == 1, out + err)
expect("a wrong check: not named as the session's script and line",
       f"{script}:{third + 1}: the screen differs ({kept[6:]} now)" in out, out)

# --update --checks fills in every check, wrong and missing alike, in one replay.
with open(script, "w") as out:
    out.write("\n".join(line for line in lines if not line.startswith("check ")) + "\n")
status, out, err = run("--bin", BIN, "--corpus", folder, "--update", "--yes", "--checks", "picdial/minute")
expect(f"--update --checks: status {status}", status == 0, out + err)
expect("--update --checks: the check lines are not those a recording writes",
       open(script).read() == open(os.path.join(HERE, "picdial", "minute.txt")).read(), open(script).read())
status, out, err = run("--bin", BIN, "--corpus", folder)
expect(f"after --update: status {status}", status == 0, out + err)
shutil.rmtree(folder)

# --update without a terminal to ask on and without --yes writes nothing and
# says why; a new session is told without an old end that it never had, and
# no temporary files are left; a session whose kept end is malformed is not
# updated, which the status says.
temporary = tempfile.mkdtemp(prefix="dosdeck-check-test-tmp-")
for program, session in (("picdial", "minute"), ("spiralfill", "n4")):
    folder = corpus_with(program, session)
    kept = sorted(os.listdir(os.path.join(folder, program)))
    status, out, err = run("--bin", BIN, "--corpus", folder, "--update", f"{program}/{session}")
    expect(f"--update {program} with no terminal: status {status}, not 2", status == 2, out + err)
    expect(f"--update {program} with no terminal: does not say why", "--yes" in err, err)
    expect(f"--update {program} with no terminal: wrote", sorted(os.listdir(os.path.join(folder, program))) == kept)
    os.remove(os.path.join(folder, program, session + ".end"))
    status, out, err = run("--bin", BIN, "--corpus", folder, "--update", "--yes", f"{program}/{session}",
                           temporary=temporary)
    expect(f"--update --yes of a new {program} session: status {status}", status == 0, out + err)
    expect(f"--update --yes of a new {program} session: says None", "None" not in out + err, out + err)
    expect(f"--update --yes of a new {program} session: no exit status", "exit status: 0\n" in out, out)
    expect(f"--update --yes of a new {program} session: left temporary files", os.listdir(temporary) == [],
           os.listdir(temporary))
    with open(os.path.join(folder, program, session + ".end"), "w") as end:
        end.write("status x\n")
    status, out, err = run("--bin", BIN, "--corpus", folder, "--update", "--yes", f"{program}/{session}",
                           temporary=temporary)
    expect(f"--update of a malformed {program} end: status {status}, not 1", status == 1, out + err)
    shutil.rmtree(folder)
shutil.rmtree(temporary)

for failure in failures:
    print("FAIL: " + failure)
print(f"{len(failures)} failures" if failures else "replays/check handles its edges")
sys.exit(1 if failures else 0)
