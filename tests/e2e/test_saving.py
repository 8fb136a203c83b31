"""U and A through the real binary: files written where the operator said, decoding to
exactly what the card saw."""
import unittest

from PIL import Image

from tmux_driver import Session, temp_dir, main_screen_shown, message_line

WIDTH, HEIGHT = 512, 256


def source_picture():
    """A picture with every level, and detail that a wrong row or column would break."""
    return bytes(((x * 3) ^ (y * 5)) & 0xFF for y in range(HEIGHT) for x in range(WIDTH))


class Saving(unittest.TestCase):
    def setUp(self):
        self.root = temp_dir(self, "framegrab-save-")
        (self.root / "capture").mkdir()
        self.picture = source_picture()
        source = self.root / "source.pgm"
        source.write_bytes(b"P5\n512 256\n255\n" + self.picture)
        self.s = Session(self, "--preview=none", "--timing=instant", f"--source={source}", f"--drive=C:{self.root}")
        self.s.wait_for(main_screen_shown)

    def saved(self):
        return sorted(p.name for p in (self.root / "capture").iterdir())

    def test_a_series_of_three_decodes_to_the_source_picture(self):
        self.s.keys("A")
        self.s.wait_for_text("Entrer le nombre d'images a enregistrer")
        self.s.type("3")
        self.s.keys("Enter")
        self.s.wait_for_text("Entrer les 3 premieres lettres")
        self.s.type("abc")
        self.s.keys("Enter")
        self.s.wait_for_text("Enregistrement de 3 images dans C:/capture/ [y/n]?")
        self.s.keys("y")
        rows = self.s.wait_for(lambda r: "terminée" in message_line(r), what="the completion message")
        self.assertEqual(message_line(rows), "Enregistrement de 3 images dans C:/capture/ terminée.")
        self.assertEqual(self.saved(), ["abc001.pcx", "abc002.pcx", "abc003.pcx"])
        for name in self.saved():
            with Image.open(self.root / "capture" / name) as im:
                self.assertEqual((im.mode, im.size), ("L", (WIDTH, HEIGHT)))
                self.assertEqual(im.tobytes(), self.picture, name)

    def test_letters_for_the_count_cancel_and_become_the_next_prefix(self):
        self.s.keys("A")
        self.s.wait_for_text("Entrer le nombre")
        self.s.type("xyz")
        self.s.keys("Enter")
        self.s.wait_for(lambda r: message_line(r) == " Opération annulée part l'utilisateur...")
        self.s.keys("U")
        self.s.wait_for_text("Enregistrement de l'image dans C:/capture/ terminée.")
        self.assertEqual(self.saved(), ["xyz001.pcx"])

    def test_five_digits_give_the_count_and_the_prefix_at_once(self):
        self.s.keys("A")
        self.s.wait_for_text("Entrer le nombre")
        self.s.type("00245")
        self.s.keys("Enter")
        self.s.wait_for_text("Enregistrement de 2 images dans C:/capture/ [y/n]?")
        self.s.keys("y")
        self.s.wait_for_text("Enregistrement de 2 images dans C:/capture/ terminée.")
        self.assertEqual(self.saved(), ["45001.pcx", "45002.pcx"])

    def test_a_missing_directory_is_reported_not_completed(self):
        (self.root / "capture").rmdir()
        self.s.keys("u")
        self.s.wait_for_text("Entrer les 3 premieres lettres")
        self.s.type("img")
        self.s.keys("Enter")
        rows = self.s.wait_for(lambda r: "Erreur" in message_line(r), what="the error message")
        self.assertEqual(message_line(rows), "Erreur d'écriture de C:/capture/img001.pcx : répertoire introuvable")
        self.assertEqual(rows[21], "", "the message stays on its line")
        self.assertEqual(sorted(p.name for p in self.root.iterdir()), ["source.pgm"])


class SaveAfterPreview(unittest.TestCase):
    def test_u_after_m_saves_the_frame_m_showed(self):
        root = temp_dir(self, "framegrab-save-")
        (root / "capture").mkdir()
        (root / "pictures").mkdir()
        first = source_picture()
        second = bytes(255 - b for b in first)
        (root / "pictures" / "1.pgm").write_bytes(b"P5\n512 256\n255\n" + first)
        (root / "pictures" / "2.pgm").write_bytes(b"P5\n512 256\n255\n" + second)
        s = Session(self, "--preview=none", "--timing=instant", f"--source={root / 'pictures'}", f"--drive=C:{root}")
        s.wait_for(main_screen_shown)
        s.keys("m")
        s.wait_for(lambda r: not main_screen_shown(r))
        s.keys("x")
        s.wait_for_text("Visualisation terminée.")
        s.keys("u")
        s.wait_for_text("Entrer les 3 premieres lettres")
        s.type("vue")
        s.keys("Enter")
        s.wait_for_text("Enregistrement de l'image dans C:/capture/ terminée.")
        with Image.open(root / "capture" / "vue001.pcx") as im:
            self.assertEqual(im.tobytes(), first)


class SeriesInTime(unittest.TestCase):
    def test_a_series_at_pal_timing_holds_a_new_frame_in_every_file(self):
        root = temp_dir(self, "framegrab-save-")
        (root / "capture").mkdir()
        s = Session(self, "--preview=none", "--timing=pal", f"--drive=C:{root}")  # the moving test chart
        s.wait_for(main_screen_shown)
        s.keys("A")
        s.wait_for_text("Entrer le nombre")
        s.type("6")
        s.keys("Enter")
        s.wait_for_text("Entrer les 3 premieres")
        s.type("pal")
        s.keys("Enter")
        s.wait_for_text("[y/n]?")
        s.keys("y")
        s.wait_for(lambda r: "terminée" in message_line(r), timeout=30, what="the completion message")
        pictures = []
        for n in range(1, 7):
            with Image.open(root / "capture" / f"pal00{n}.pcx") as im:
                pictures.append(im.tobytes())
        self.assertEqual(len(set(pictures)), 6, "no two files hold the same frame")


if __name__ == "__main__":
    unittest.main()
