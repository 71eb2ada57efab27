#!/usr/bin/env python3
"""What every built program does before it runs and how it ends, as a user
meets it: --help and --version, arguments refused, the exit statuses of the
README's table, the pictures found from any folder (in the build folder and
once installed with cmake --install), and advice when there is no display.

    program_start_test.py BIN_DIR SOURCE_DIR BUILD_DIR
"""
import hashlib
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

BIN, SOURCE, BUILD = map(os.path.abspath, sys.argv[1:4])
del sys.argv[1:4]


def read_text(path):
    with open(path, encoding="utf-8") as text:
        return text.read()


def programs():
    rows = read_text(os.path.join(SOURCE, "programs.tsv")).splitlines()[1:]
    return [dict(zip(("name", "kind", "what", "help"), row.split("\t")[:4])) for row in rows if row]


def clean_env(**settings):
    env = {k: v for k, v in os.environ.items() if not k.startswith("DOSDECK_")}
    env.update(settings)
    return env


def run(program, *args, env=None, cwd=None, stdin="", bin_dir=BIN):
    path = program if os.path.isabs(program) else os.path.join(bin_dir, program)
    return subprocess.run([path, *args], env=env or clean_env(DOSDECK_VIDEO="headless"), cwd=cwd,
                          input=stdin, capture_output=True, text=True, timeout=60)


class Scratch(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="dosdeck-start-")
        self.drive_c = os.path.join(self.dir, "c")

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def file(self, name, text):
        path = os.path.join(self.dir, name)
        with open(path, "w") as out:
            out.write(text)
        return path

    def read_only_file(self):
        path = self.file("read-only.bmp", "kept")
        os.chmod(path, 0o444)
        return path

    def headless(self, **settings):
        return clean_env(**{"DOSDECK_VIDEO": "headless", "DOSDECK_DRIVE_C": self.drive_c, **settings})


class Arguments(unittest.TestCase):
    def test_every_program_answers_help_and_version_and_refuses_the_rest(self):
        for program in programs():
            name = program["name"]
            with self.subTest(name):
                shown = run(name, "--help")
                self.assertEqual(shown.returncode, 0, shown.stderr)
                self.assertTrue(shown.stdout.startswith(f"usage: {name} [--help | --version]\n"), shown.stdout)
                # It reads well in a terminal of 80 columns, whatever the table's texts.
                for line in shown.stdout.splitlines():
                    self.assertLessEqual(len(line), 80, line)
                text = " ".join(shown.stdout.split())
                self.assertIn(f"{name}: {program['what']}.", text)
                if program["help"] != "—":
                    self.assertIn(f"Keys: {program['help']}.", text)
                self.assertIn("Exit status:", text)
                # A console program has no window, nor the window's keys.
                console = program["kind"] == "console"
                self.assertEqual("It opens a window" in text, not console, text)
                self.assertEqual("Alt+Enter toggles full screen" in text, not console, text)
                self.assertEqual("It runs in the terminal" in text, console, text)
                if name == "picdial":
                    self.assertIn("Its pictures (CELLS12.bmp and number.bmp) are read", text)
                version = run(name, "--version")
                self.assertEqual(version.returncode, 0)
                self.assertRegex(version.stdout, rf"^{name} \(dosdeck\) [0-9]+\.[0-9]+\.[0-9]+\n$")
                for wrong in (["--bogus"], ["serpent"], ["--help", "extra"][1:], ["-x", "--help"]):
                    refused = run(name, *wrong, stdin="5\n")
                    self.assertEqual(refused.returncode, 2, wrong)
                    self.assertEqual(refused.stdout, "", wrong)
                    self.assertIn(f"unknown argument '{wrong[0]}'", refused.stderr)
                    self.assertIn(f"usage: {name} [--help | --version]", refused.stderr)


class ExitStatuses(Scratch):
    """The README's table, the same in every program."""

    def test_the_readme_table_names_each_status(self):
        readme = read_text(os.path.join(SOURCE, "README.md"))
        table = readme[readme.index("## Exit status"):]
        statuses = re.findall(r"^\| (\S+) \|", table, re.M)
        self.assertEqual(statuses[:6], ["status", "0", "1", "2", "3", "128+N"])

    def test_0_when_the_program_ends(self):
        self.assertEqual(run("perfnum").returncode, 0)
        script = self.file("used_up.txt", "wait 300\n")
        self.assertEqual(run("serpent", env=self.headless(DOSDECK_INPUT=script)).returncode, 0)

    def test_1_when_it_cannot_do_its_work(self):
        missing = run("bmpview", env=self.headless(), cwd=self.dir, stdin="nothing.bmp\n")
        self.assertEqual(missing.returncode, 1, missing.stderr)
        snap = self.file("snap.txt", f"wait 100\nsnap {self.dir}/no/such/folder/x.bmp\n")
        self.assertEqual(run("serpent", env=self.headless(DOSDECK_INPUT=snap)).returncode, 1)
        # A copy of the program with no data folder beside it, in a folder without the pictures.
        for name, picture in (("tilepair", "CELLS12.bmp"), ("picdial", "CELLS12.bmp")):
            with self.subTest(name):
                lone = os.path.join(self.dir, "lone", "bin")
                os.makedirs(lone, exist_ok=True)
                shutil.copy(os.path.join(BIN, name), lone)
                ended = run(os.path.join(lone, name), env=self.headless(), cwd=self.dir)
                self.assertEqual(ended.returncode, 1)
                self.assertEqual(ended.stdout, "")
                self.assertIn(f"{name}: cannot find its picture {picture}", ended.stderr)
                self.assertIn(f"the current folder ({self.dir})", ended.stderr)
                self.assertIn(os.path.join(self.dir, "lone", "share", "dosdeck", "pictures"), ended.stderr)
                self.assertIn("Install dosdeck again", ended.stderr)

    def test_1_with_advice_when_there_is_no_display(self):
        env = {k: v for k, v in clean_env(DOSDECK_DRIVE_C=self.drive_c).items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "XDG_RUNTIME_DIR")}
        ended = run("serpent", env=env, stdin="")
        self.assertEqual(ended.returncode, 1)
        self.assertNotIn("XDG_RUNTIME_DIR", ended.stderr)
        self.assertTrue(ended.stderr.startswith("serpent: there is no display to open a window on"), ended.stderr)
        self.assertIn("web/build --serve", ended.stderr)
        self.assertIn("ssh -X", ended.stderr)
        # Several sentences of advice, each ended as a sentence is.
        self.assertTrue(ended.stderr.endswith("for scripts.\n"), ended.stderr)

    def test_2_for_a_wrong_argument_setting_or_script(self):
        bad_script = self.file("bad.txt", "wait soon\n")
        cases = [
            ([], {"DOSDECK_VIDEO": "screen"}, "DOSDECK_VIDEO must be window or headless"),
            ([], {"DOSDECK_SNAPSHOT_HASH": "yes"}, "DOSDECK_SNAPSHOT_HASH must be 1 or 0, not 'yes'"),
            ([], {"DOSDECK_TIME": "25:00:00"}, "DOSDECK_TIME must be HH:MM:SS or HH:MM:SS.hh"),
            ([], {"DOSDECK_INPUT": bad_script}, "bad.txt:1:"),
            # A snapshot that could never be written is a wrong setting, found before the run.
            ([], {"DOSDECK_SNAPSHOT": "/nonexistent/x.bmp"},
             "DOSDECK_SNAPSHOT cannot be written to '/nonexistent/x.bmp': No such file or directory"),
            ([], {"DOSDECK_SNAPSHOT": self.read_only_file()}, "Permission denied"),
            (["--sanitize"], {}, "unknown argument '--sanitize'"),
        ]
        for args, settings, message in cases:
            with self.subTest(message):
                for name in ("serpent", "perfnum"):
                    ended = run(name, *args, env=self.headless(**settings))
                    self.assertEqual(ended.returncode, 2, ended.stderr)
                    self.assertIn(message, ended.stderr)

    def test_3_when_a_check_finds_another_screen(self):
        script = self.file("check.txt", "wait 100\ncheck " + "0" * 64 + "\nwait 100\n")
        ended = run("serpent", env=self.headless(DOSDECK_INPUT=script))
        self.assertEqual(ended.returncode, 3, ended.stderr)

    def test_hundredths_of_a_second_in_the_time_setting(self):
        self.assertEqual(run("perfnum", env=self.headless(DOSDECK_TIME="12:00:00.50")).returncode, 0)
        self.assertEqual(run("perfnum", env=self.headless(DOSDECK_SNAPSHOT_HASH="0")).returncode, 0)


def screen_hash(program, bin_dir, cwd, drive_c, stdin=""):
    """The end screen's hash of a short scripted run."""
    script = os.path.join(os.path.dirname(drive_c), "pictures.txt")
    with open(script, "w") as out:
        out.write("wait 1500\n")
    ended = run(program, env=clean_env(DOSDECK_VIDEO="headless", DOSDECK_INPUT=script, DOSDECK_TIME="10:09:37",
                                       DOSDECK_SNAPSHOT_HASH="1", DOSDECK_DRIVE_C=drive_c),
                cwd=cwd, bin_dir=bin_dir, stdin=stdin)
    assert ended.returncode == 0, ended.stderr
    return re.search(r"screen sha256 ([0-9a-f]{64})", ended.stderr).group(1)


class Pictures(Scratch):
    def test_found_from_any_folder_as_in_their_own(self):
        for name in ("tilepair", "picdial"):
            with self.subTest(name):
                own = screen_hash(name, BIN, os.path.join(SOURCE, "pictures"), self.drive_c)
                elsewhere = screen_hash(name, BIN, self.dir, self.drive_c)
                self.assertEqual(elsewhere, own)

    def test_the_run_command_keeps_the_users_folder(self):
        run_script = read_text(os.path.join(SOURCE, "run"))
        self.assertNotRegex(run_script, r"\bcd\b")


class Installed(Scratch):
    """cmake --install into a fresh prefix, played from another folder."""

    def test_a_fresh_prefix_holds_a_working_dosdeck(self):
        prefix = os.path.join(self.dir, "prefix")
        installed = subprocess.run(["cmake", "--install", BUILD, "--prefix", prefix], capture_output=True, text=True)
        self.assertEqual(installed.returncode, 0, installed.stderr)
        bin_dir = os.path.join(prefix, "bin")
        names = [p["name"] for p in programs()]
        self.assertEqual(sorted(os.listdir(bin_dir)), sorted("dosdeck-" + n for n in names))
        self.assertTrue(os.path.isfile(os.path.join(prefix, "lib", "dosdeck", "dosdeck-window.so")))
        for program in programs():
            page = os.path.join(prefix, "share", "man", "man6", f"dosdeck-{program['name']}.6")
            self.assertTrue(os.path.isfile(page), program["name"])
            # Only the games and demos have a window; a console program runs in the terminal.
            console = program["kind"] == "console"
            self.assertEqual("it opens a window" in read_text(page), not console, program["name"])
        self.assertTrue(os.path.isfile(os.path.join(prefix, "share", "man", "man6", "dosdeck.6")))
        away = os.path.join(self.dir, "away")
        os.makedirs(away)
        for name in ("tilepair", "picdial"):
            with self.subTest(name):
                own = screen_hash(name, BIN, os.path.join(SOURCE, "pictures"), self.drive_c)
                self.assertEqual(screen_hash("dosdeck-" + name, bin_dir, away, self.drive_c), own)
        shown = [p["name"] for p in programs() if p["kind"] != "console"]
        entries = sorted(os.listdir(os.path.join(prefix, "share", "applications")))
        self.assertEqual(entries, sorted(f"dosdeck-{n}.desktop" for n in shown))
        for name in shown:
            icon = os.path.join(prefix, "share", "icons", "hicolor", "scalable", "apps", f"dosdeck-{name}.svg")
            self.assertTrue(os.path.isfile(icon), name)
            entry = read_text(os.path.join(prefix, "share", "applications", f"dosdeck-{name}.desktop"))
            self.assertIn(f"\nExec=dosdeck-{name}\n", entry)
            self.assertIn(f"\nIcon=dosdeck-{name}\n", entry)
        if shutil.which("desktop-file-validate"):
            for entry in entries:
                checked = subprocess.run(["desktop-file-validate", os.path.join(prefix, "share", "applications", entry)],
                                         capture_output=True, text=True)
                self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)


if __name__ == "__main__":
    unittest.main(verbosity=1)
