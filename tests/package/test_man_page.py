"""The manual page: clean for groff and man, and saying everything --help says."""
import os
import re
import subprocess
import unittest

import launcher

MAN_PAGE = os.environ["MAN_PAGE"]
VERSION = os.environ["FRAMEGRAB_VERSION"]


def source():
    with open(MAN_PAGE, encoding="utf-8") as f:
        return f.read()


def section(name):
    text = source()
    start = text.index(f".SH {name}\n")
    end = text.find("\n.SH ", start + 1)
    return text[start:end]


class ManPage(unittest.TestCase):
    def test_groff_and_man_render_it_without_a_warning(self):
        env = dict(os.environ, LC_ALL="C.UTF-8", MANWIDTH="80")
        groff = subprocess.run(["groff", "-man", "-ww", "-z", MAN_PAGE], capture_output=True, text=True, env=env)
        self.assertEqual((groff.returncode, groff.stderr), (0, ""))
        man = subprocess.run(["man", "--warnings", "-l", MAN_PAGE], capture_output=True, text=True, env=env)
        self.assertEqual((man.returncode, man.stderr), (0, ""))
        self.assertIn("EXIT STATUS", man.stdout)

    def test_every_option_and_key_of_the_help_is_in_it(self):
        help_text = launcher.run("--help", text=True).stdout
        options = set(re.findall(r"(?<![\w-])(--[a-z][a-z-]*|-[a-zA-Z])\b", help_text))
        self.assertTrue({"--card", "--source", "--timing", "--drive", "--preview", "--help", "-h", "-V"} <= options)
        page = section("OPTIONS")
        for option in sorted(options):
            self.assertIn(option.replace("-", "\\-"), page, option)
        keys = re.findall(r"^  ([A-Z])   ", help_text, re.MULTILINE)
        self.assertEqual(keys, list("GMBUACQ"))
        for key in keys:
            self.assertIn(f"\n.B {key}\n", section("KEYS"), key)

    def test_it_has_the_sections_a_reader_looks_for_and_the_one_version(self):
        for name in ("NAME", "SYNOPSIS", "DESCRIPTION", "KEYS", "OPTIONS", "DOS DRIVES", "THE REAL CARD", "FILES",
                     "EXIT STATUS", "EXAMPLES"):
            self.assertIn(f"\n.SH {name}\n", source(), name)
        title = next(line for line in source().splitlines() if line.startswith(".TH "))
        self.assertIn(f'"framegrab {VERSION}"', title)
        for status in ("0", "1", "2"):
            self.assertIn(f".TP\n.B {status}\n", section("EXIT STATUS"))


if __name__ == "__main__":
    unittest.main()
