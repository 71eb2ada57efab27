#!/usr/bin/env python3
"""The AppStream data passes appstreamcli's pedantic validation, launches the
desktop entries the build makes, shows screens the replays keep (at the size
those pictures have), and names this version among its releases.

    metainfo_test.py SOURCE_DIR PACKAGING_BUILD_DIR
"""
import glob
import os
import re
import shutil
import struct
import subprocess
import sys
import unittest
import xml.etree.ElementTree as ElementTree

SOURCE, BUILT = map(os.path.abspath, sys.argv[1:3])
del sys.argv[1:3]
SCREENSHOTS = "https://dosdeck.example/replays/"


def metainfo():
    found = glob.glob(os.path.join(BUILT, "*.metainfo.xml"))
    assert len(found) == 1, found
    return found[0]


def png_size(path):
    with open(path, "rb") as picture:
        head = picture.read(24)
    assert head[:8] == b"\x89PNG\r\n\x1a\n" and head[12:16] == b"IHDR", path
    return struct.unpack(">II", head[16:24])


class Metainfo(unittest.TestCase):
    def setUp(self):
        self.root = ElementTree.parse(metainfo()).getroot()

    def test_appstreamcli_finds_nothing_to_fix(self):
        if not shutil.which("appstreamcli"):
            self.skipTest("appstreamcli is not installed (apt-get install appstream)")
        checked = subprocess.run(["appstreamcli", "validate", "--pedantic", "--no-net", "--no-color", metainfo()],
                                 capture_output=True, text=True)
        self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)
        # Notes are allowed only for the placeholder domain of the component's name.
        notes = [line for line in checked.stdout.splitlines() if re.match(r"[EWIP]: ", line)
                 and "cid-maybe-not-rdns" not in line]
        self.assertEqual(notes, [])

    def test_it_launches_each_desktop_entry(self):
        entries = sorted(os.listdir(os.path.join(BUILT, "applications")))
        launched = sorted(e.text for e in self.root.findall("launchable") if e.get("type") == "desktop-id")
        self.assertEqual(launched, entries)
        self.assertEqual(len(entries), 6)

    def test_the_screenshots_are_the_replays_screens(self):
        images = self.root.findall("screenshots/screenshot/image")
        self.assertGreaterEqual(len(images), 3)
        for image in images:
            with self.subTest(image.text):
                self.assertTrue(image.text.startswith(SCREENSHOTS), image.text)
                picture = os.path.join(SOURCE, "replays", image.text[len(SCREENSHOTS):])
                self.assertTrue(os.path.isfile(picture))
                self.assertEqual(png_size(picture), (int(image.get("width")), int(image.get("height"))))

    def test_it_names_this_release_and_a_content_rating(self):
        with open(os.path.join(SOURCE, "CMakeLists.txt"), encoding="utf-8") as cmake:
            version = re.search(r"project\(dosdeck VERSION (\S+)", cmake.read()).group(1)
        self.assertIn(version, [r.get("version") for r in self.root.findall("releases/release")])
        self.assertEqual(self.root.find("content_rating").get("type"), "oars-1.1")


if __name__ == "__main__":
    unittest.main(verbosity=1)
