"""The command-line, --help and headless messages through the real binary in the
locale's language: French under a French locale (the catalogue's text), English under C
or when LANGUAGE asks for it, and --help within 80 columns in both, its keys the same
letters."""
import os
import re
import unittest

import launcher
from po_catalogue import fill, translations
from private_locales import LOCALE_VARIABLES, make_locales
from tmux_driver import temp_dir

FR = translations("fr")


def french(source, *args):
    return fill(FR[source], *args)


def french_counting(source, count, *args):
    """The French form of a text with a plural for `count` (0 and 1 singular, as French counts)."""
    return fill(FR[source][1 if count > 1 else 0], *args)


class Messages(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = temp_dir()
        cls.locales = make_locales(cls.work / "locales", "fr_FR.UTF-8")

    def run_framegrab(self, *args, status=0, **env):
        base = {k: v for k, v in os.environ.items() if k not in LOCALE_VARIABLES}
        return launcher.run(*args, status=status, env={**base, **self.locales, **env}, cwd=self.work, text=True,
                            timeout=60)

    def test_a_bad_command_line_in_french_and_in_english(self):
        cases = {
            "a French locale": ({"LC_MESSAGES": "fr_FR.UTF-8"},
                                french("%s (see --help)", french("--timing must be %s",
                                                                 french("%s or %s", "pal, ntsc", "instant")))),
            "LANGUAGE over a French locale": ({"LANG": "fr_FR.UTF-8", "LANGUAGE": "en"},
                                              "--timing must be pal, ntsc or instant (see --help)"),
            "C": ({"LANG": "C", "LANGUAGE": "fr"}, "--timing must be pal, ntsc or instant (see --help)"),
        }
        for what, (env, said) in cases.items():
            with self.subTest(what):
                run = self.run_framegrab("--timing=slow", status=2, **env)
                self.assertEqual(run.stderr, f"framegrab: {said}\n")

    def test_a_headless_error_in_french(self):
        run = self.run_framegrab("-o", "missing/img%03d.png", "-n", "3", "--timing=instant", status=1,
                                 LC_MESSAGES="fr_FR.UTF-8")
        why = french("%s: no such folder (folders are never created)", "missing")
        self.assertEqual(run.stderr, "framegrab: " + french_counting("%s; %s frame saved", 0, why, 0) + "\n")
        self.assertIn("dossier introuvable", run.stderr)

    def test_a_headless_summary_in_french(self):
        run = self.run_framegrab("-o", "frame%d.png", "-n", "2", "--timing=instant", "-y",
                                 LC_MESSAGES="fr_FR.UTF-8")
        where = french("%s to %s", "frame1.png", "frame2.png")
        said = re.escape(french_counting("%s frame saved to %s in %s s (%s s of it opening the %s)", 2, 2, where,
                                         "SECONDS", "SECONDS", french("source")))
        self.assertRegex(run.stderr, "^framegrab: " + said.replace("SECONDS", r"\d+\.\d{3}") + "\n$")
        self.assertTrue((self.work / "frame2.png").is_file())

    def test_help_in_french_within_80_columns_with_the_same_keys(self):
        english = self.run_framegrab("--help", LANG="C.UTF-8").stdout
        run = self.run_framegrab("--help", LC_MESSAGES="fr_FR.UTF-8")
        help_text = run.stdout
        self.assertTrue(help_text.startswith("Utilisation : framegrab"), help_text[:80])
        self.assertIn("  LANGUAGE=en framegrab\n  LC_MESSAGES=fr_FR.UTF-8 framegrab -o image.png\n", help_text)
        self.assertLessEqual(max(len(line) for line in help_text.splitlines()), 80)
        options = re.compile(r"^  (-\w, )?--[\w-]+(=\S+)?", re.MULTILINE)
        self.assertEqual([m.group(0) for m in options.finditer(help_text)],
                         [m.group(0) for m in options.finditer(english)], "every option, as typed")
        keys = re.compile(r"^  ([A-Z])   (.*)$", re.MULTILINE)
        self.assertEqual([k for k, _ in keys.findall(help_text)], list("GMBUACQ"))
        self.assertIn(("Q", french("quit")), keys.findall(help_text))


if __name__ == "__main__":
    unittest.main()
