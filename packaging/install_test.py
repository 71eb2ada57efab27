#!/usr/bin/env python3
"""cmake --install --strip into a prefix that already holds other software,
then the uninstall target: the install puts stripped programs and the icons in
every size there, and the uninstall leaves the prefix as it was, the other
software's files and empty folders included, once or after two installs.

    install_test.py BUILD_DIR
"""
import hashlib
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

BUILD = os.path.abspath(sys.argv[1])
del sys.argv[1]
SIZES = (16, 32, 48, 64, 128, 256)


def tree(root):
    """Every folder and file under root, with each file's content hash."""
    found = {}
    for folder, folders, files in os.walk(root):
        for name in folders:
            found[os.path.relpath(os.path.join(folder, name), root) + "/"] = None
        for name in files:
            path = os.path.join(folder, name)
            with open(path, "rb") as content:
                found[os.path.relpath(path, root)] = hashlib.sha256(content.read()).hexdigest()
    return found


def cmake(*args):
    ended = subprocess.run(["cmake", *args], capture_output=True, text=True)
    assert ended.returncode == 0, ended.stdout + ended.stderr
    return ended.stdout


def section_names(path):
    """The names of an ELF64 file's sections."""
    with open(path, "rb") as elf:
        data = elf.read()
    assert data[:4] == b"\x7fELF" and data[4] == 2, path
    shoff, = struct.unpack_from("<Q", data, 0x28)
    shentsize, shnum, shstrndx = struct.unpack_from("<HHH", data, 0x3A)
    def header(i):
        return struct.unpack_from("<IIQQQQ", data, shoff + i * shentsize)
    strings_at = header(shstrndx)[4]
    return {data[strings_at + header(i)[0]:data.index(b"\0", strings_at + header(i)[0])].decode()
            for i in range(shnum)}


class InstallAndUninstall(unittest.TestCase):
    def setUp(self):
        self.prefix = tempfile.mkdtemp(prefix="dosdeck-prefix-")
        self.addCleanup(shutil.rmtree, self.prefix)
        # Someone else's: a program, a desktop entry, an icon, and folders left empty.
        for name in ("bin/other", "share/applications/other.desktop", "share/icons/hicolor/48x48/apps/other.png"):
            os.makedirs(os.path.dirname(os.path.join(self.prefix, name)), exist_ok=True)
            with open(os.path.join(self.prefix, name), "w") as out:
                out.write("not dosdeck's\n")
        os.makedirs(os.path.join(self.prefix, "share", "man", "man6"))
        os.makedirs(os.path.join(self.prefix, "share", "metainfo"))
        self.before = tree(self.prefix)

    def install(self):
        cmake("--install", BUILD, "--prefix", self.prefix, "--strip")

    def uninstall(self):
        cmake("--build", BUILD, "--target", "uninstall")

    def test_the_install_is_stripped_and_has_the_icons(self):
        self.install()
        self.addCleanup(self.uninstall)
        serpent = os.path.join(self.prefix, "bin", "dosdeck-serpent")
        self.assertNotIn(".debug_info", section_names(serpent))
        self.assertIn(".debug_info", section_names(os.path.join(BUILD, "bin", "serpent")))
        self.assertNotIn(".debug_info", section_names(os.path.join(self.prefix, "lib", "dosdeck", "dosdeck-window.so")))
        for size in SIZES:
            with self.subTest(size=size):
                icon = os.path.join(self.prefix, "share", "icons", "hicolor", f"{size}x{size}", "apps",
                                    "dosdeck-serpent.png")
                with open(icon, "rb") as png:
                    head = png.read(24)
                self.assertEqual(head[:8], b"\x89PNG\r\n\x1a\n")
                self.assertEqual(struct.unpack(">II", head[16:24]), (size, size))

    def test_the_uninstall_leaves_the_prefix_as_it_was(self):
        for installs in (1, 2):
            with self.subTest(installs=installs):
                for _ in range(installs):
                    self.install()
                self.assertNotEqual(tree(self.prefix), self.before)
                self.uninstall()
                self.assertEqual(tree(self.prefix), self.before)

    def test_a_fresh_prefix_goes_entirely(self):
        fresh = os.path.join(self.prefix, "fresh")
        cmake("--install", BUILD, "--prefix", fresh)
        self.assertTrue(os.path.isdir(os.path.join(fresh, "share", "metainfo")))
        self.uninstall()
        self.assertFalse(os.path.exists(fresh))
        self.assertEqual(tree(self.prefix), self.before)

    def test_a_file_that_came_into_a_folder_keeps_it(self):
        self.install()
        mine = os.path.join(self.prefix, "share", "dosdeck", "pictures", "mine.bmp")
        with open(mine, "w") as out:
            out.write("the user's\n")
        self.uninstall()
        expected = {**self.before, "share/dosdeck/": None, "share/dosdeck/pictures/": None}
        self.assertEqual(sorted(tree(self.prefix)), sorted([*expected, "share/dosdeck/pictures/mine.bmp"]))
        with open(mine) as kept:
            self.assertEqual(kept.read(), "the user's\n")

    def test_nothing_to_uninstall_is_said(self):
        manifest = os.path.join(BUILD, "install_manifest.txt")
        if os.path.exists(manifest):
            os.remove(manifest)
        ended = subprocess.run(["cmake", "--build", BUILD, "--target", "uninstall"], capture_output=True, text=True)
        self.assertNotEqual(ended.returncode, 0)
        self.assertIn("nothing to uninstall", ended.stdout + ended.stderr)


if __name__ == "__main__":
    unittest.main(verbosity=1)
