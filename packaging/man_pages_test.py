#!/usr/bin/env python3
"""The manual pages say what programs.tsv says: each program's page its keys,
word for word, and dosdeck(6) which programs F9 takes back 5 seconds and what
each program is.

    man_pages_test.py SOURCE_DIR MAN_DIR
"""
import os
import re
import sys
import unittest

SOURCE, MAN = map(os.path.abspath, sys.argv[1:3])
del sys.argv[1:3]


def programs():
    with open(os.path.join(SOURCE, "programs.tsv"), encoding="utf-8") as table:
        header, *rows = table.read().splitlines()
    columns = header.split("\t")
    return [dict(zip(columns, row.split("\t"))) for row in rows if row]


def page(name):
    with open(os.path.join(MAN, name + ".6"), encoding="utf-8") as text:
        return text.read()


def plain(roff):
    """The text a reader sees of roff lines without requests: escapes undone,
    lines joined."""
    lines = [re.sub(r"^\\&", "", line) for line in roff.splitlines()]
    text = " ".join(lines)
    return text.replace("\\-", "-").replace("\\e", "\\")


def section(roff, title):
    """The text of section TITLE, up to the next section; None if there is none."""
    found = re.search(rf"^\.SH {title}\n(.*?)(?=^\.SH |\Z)", roff, re.M | re.S)
    return found and found.group(1)


def given(value):
    return "" if value in ("-", "—") else value


class ManPages(unittest.TestCase):
    def test_each_page_gives_the_programs_keys(self):
        for program in programs():
            with self.subTest(program["name"]):
                keys = section(page("dosdeck-" + program["name"]), "KEYS")
                if given(program["help"]):
                    self.assertIsNotNone(keys, "the page has no KEYS section")
                    self.assertEqual(plain(keys), program["help"] + ".")
                else:
                    self.assertIsNone(keys)

    def test_the_roff_escapes_round_trip(self):
        cases = [("a\\-b", "a-b"), ("c:\\etc\\eSCREEN.BMP", "c:\\tc\\SCREEN.BMP"), ("\\&.not a request", ".not a request")]
        for roff, text in cases:
            self.assertEqual(plain(roff), text)

    def test_the_collection_page_names_the_programs_that_rewind(self):
        rewinding = [p["name"] for p in programs() if p["rewind"] == "yes"]
        self.assertEqual(len(rewinding), 3)
        names = ", ".join(rewinding[:-1]) + " and " + rewinding[-1]
        text = plain(page("dosdeck"))
        self.assertIn(f"In {names}, F9 goes back 5 seconds;", text)
        self.assertEqual(text.count("F9 goes back"), 1)

    def test_the_collection_page_says_what_each_program_is(self):
        roff = page("dosdeck")
        for program in programs():
            with self.subTest(program["name"]):
                entry = re.search(rf"^\.B dosdeck\\-{program['name']}\n(.*)$", roff, re.M)
                self.assertIsNotNone(entry)
                self.assertTrue(plain(entry.group(1)).startswith(program["what"] + " ("), entry.group(1))


if __name__ == "__main__":
    unittest.main(verbosity=1)
