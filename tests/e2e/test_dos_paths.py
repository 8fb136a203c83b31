"""Save directories typed the DOS way, through the real binary: both separators, a leading
separator for the root of C:, folders found whatever their case, and never a way out of
the folder that C: stands for."""
import unittest

from PIL import Image

from tmux_driver import Session, main_screen_shown, message_line, temp_dir


class DosPaths(unittest.TestCase):
    def setUp(self):
        # C: is the folder framegrab starts in, one below a folder of the test's own, so
        # that a file written above C: would show.
        self.root = temp_dir(self, "framegrab-dos-")
        self.c = self.root / "c"
        (self.c / "capture").mkdir(parents=True)
        self.s = Session(self, "--preview=none", "--timing=instant", cwd=self.c)
        self.s.wait_for(main_screen_shown)

    def set_directory(self, text):
        self.s.keys("C", "C")
        self.s.wait_for_text("Entrer le chemin")
        self.s.type(text)
        self.s.keys("Enter")
        self.s.wait_for(lambda r: r[2] == "         Repertoire en cours : " + text)
        self.s.keys("S", "y")
        self.s.wait_for(lambda r: main_screen_shown(r) and r[2] == "         Repertoire en cours : " + text)

    def save(self, prefix):
        self.s.keys("U")
        self.s.wait_for_text("Entrer les 3 premieres")
        self.s.type(prefix)
        self.s.keys("Enter")
        return self.s.wait_for(lambda r: "terminée" in message_line(r) or " : " in message_line(r),
                               what="the save's outcome")

    def every_file(self):
        return sorted(str(p.relative_to(self.root)) for p in self.root.rglob("*") if p.is_file())

    def test_the_four_ways_of_naming_the_save_directory(self):
        cases = [
            ("capture\\", "bsl", "c/capture/bsl001.pcx"),
            ("/capture/", "sla", "c/capture/sla001.pcx"),
            ("C:/CAPTURE/", "Maj", "c/capture/Maj001.pcx"),
            ("C:/../", "out", None),
        ]
        expected_files = []
        for text, prefix, lands in cases:
            with self.subTest(directory=text):
                self.set_directory(text)
                rows = self.save(prefix)
                if lands:
                    self.assertEqual(message_line(rows), f"Enregistrement de l'image dans {text} terminée.")
                    expected_files.append(lands)
                    with Image.open(self.root / lands) as im:
                        self.assertEqual((im.mode, im.size), ("L", (512, 256)))
                else:
                    self.assertEqual(message_line(rows),
                                     f"Erreur d'écriture de {text}{prefix}001.pcx : répertoire introuvable")
                self.assertEqual(self.every_file(), sorted(expected_files))


if __name__ == "__main__":
    unittest.main()
