"""The catalogue check on a small project of its own: in step it passes, and each way a
catalogue falls behind the sources fails it, by name."""
import contextlib
import io
import pathlib
import shutil
import tempfile
import unittest

from suite_checker import TESTS, load_checker

EXTRACT = TESTS.parent / "po" / "extract.cmake"

HEADER = 'msgid ""\nmsgstr ""\n"Content-Type: text/plain; charset=UTF-8\\n"\n"Language: en\\n"\n\n'


class CatalogueCheck(unittest.TestCase):
    def setUp(self):
        self.checker = load_checker("check_catalogues")
        folder = tempfile.TemporaryDirectory(prefix="framegrab-catalogue-check-")
        self.addCleanup(folder.cleanup)
        self.root = pathlib.Path(folder.name)
        (self.root / "po").mkdir()
        shutil.copy(EXTRACT, self.root / "po")
        self.write("src/ui/screen.cpp", 'void f() { message(con, {5, 5}, "Mode normal");\n'
                                        '  line_message(con, "%d images", {n}); }\n')
        self.write("po/framegrab.pot", HEADER + 'msgid "Mode normal"\nmsgstr ""\n\n'
                                                '#, c-format\nmsgid "%d images"\nmsgstr ""\n')
        self.write_english('msgid "Mode normal"\nmsgstr "Normal mode"\n\n'
                           '#, c-format\nmsgid "%d images"\nmsgstr "%d pictures"\n')

    def write(self, name, text):
        path = self.root / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)

    def write_english(self, entries):
        self.write("po/en.po", HEADER + entries)

    def check(self):
        out = io.StringIO()
        with contextlib.redirect_stdout(out):
            status = self.checker.main(self.root)
        return status, out.getvalue()

    def test_catalogues_in_step_pass(self):
        status, out = self.check()
        self.assertEqual(status, 0, out)
        self.assertIn("po/en.po: 2 translated messages.", out)

    def test_each_way_of_falling_behind_fails(self):
        cases = {
            "a text the sources gained": (
                lambda: self.write("src/ui/more.cpp", 'void g() { message(con, kMessageLine, "Menu principal."); }\n'),
                "po/framegrab.pot lacks texts"),
            "a text the sources lost": (
                lambda: self.write("src/ui/screen.cpp", 'void f() { message(con, {5, 5}, "Mode normal"); }\n'),
                "po/en.po: translations of texts the sources no longer have"),
            "an untranslated text": (
                lambda: self.write_english('msgid "Mode normal"\nmsgstr "Normal mode"\n\n'
                                           '#, c-format\nmsgid "%d images"\nmsgstr ""\n'),
                "po/en.po: not every text has its translation"),
            "a fuzzy translation": (
                lambda: self.write_english('msgid "Mode normal"\nmsgstr "Normal mode"\n\n'
                                           '#, fuzzy, c-format\nmsgid "%d images"\nmsgstr "%d pictures"\n'),
                "po/en.po: not every text has its translation"),
            "a translation of another format": (
                lambda: self.write_english('msgid "Mode normal"\nmsgstr "Normal mode"\n\n'
                                           '#, c-format\nmsgid "%d images"\nmsgstr "%s pictures"\n'),
                "po/en.po: msgfmt --check refuses it"),
        }
        for what, (change, fault) in cases.items():
            with self.subTest(what):
                self.setUp()
                change()
                status, out = self.check()
                self.assertEqual(status, 1, out)
                self.assertIn(fault, out)


if __name__ == "__main__":
    unittest.main()
