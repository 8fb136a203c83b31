"""What a save leaves behind through the real binary: nothing but whole files after a
SIGKILL mid-series, a replaced file's mode kept, and failure messages that stay on the
message line and leave no trace under the next message."""
import os
import random
import signal
import stat
import time
import unittest

from PIL import Image

from tmux_driver import Session, main_screen_shown, message_line, temp_dir

PICTURE = bytes((x * 7 + y * 3) & 0xFF for y in range(256) for x in range(512))


class Workspace:
    def __init__(self, test, runner=()):
        self.root = temp_dir(test, "framegrab-safety-")
        (self.root / "capture").mkdir()
        self.source = self.root / "source.pgm"
        self.source.write_bytes(b"P5\n512 256\n255\n" + PICTURE)
        self.s = Session(test, "--preview=none", "--timing=instant", f"--source={self.source}",
                         f"--drive=C:{self.root}", runner=runner)
        self.s.wait_for(main_screen_shown)

    def files(self):
        return sorted(p.name for p in (self.root / "capture").iterdir())

    def start_series(self, count, prefix):
        self.s.keys("A")
        self.s.wait_for_text("Entrer le nombre")
        self.s.type(str(count))
        self.s.keys("Enter")
        self.s.wait_for_text("Entrer les 3 premieres")
        self.s.type(prefix)
        self.s.keys("Enter")
        self.s.wait_for_text("[y/n]?")
        self.s.keys("y")


class KilledSeries(unittest.TestCase):
    def test_sigkill_mid_series_leaves_only_whole_files_and_no_temporary_file(self):
        """Many files are in flight at once: whenever the process dies, the names are the
        series' first files, none missing, each whole, and nothing hidden is left."""
        rng = random.Random()
        seed = rng.randrange(1 << 30)
        rng.seed(seed)
        for run in range(5):
            with self.subTest(run=run, seed=seed):
                w = Workspace(self)
                kill_after = rng.randrange(0, 600)  # files seen before the kill, well before the end
                w.start_series(999, "kil")
                deadline = time.monotonic() + 120  # however loaded the machine
                while len(w.files()) < kill_after and time.monotonic() < deadline:
                    time.sleep(0.002)
                os.kill(w.s.pid(), signal.SIGKILL)
                w.s.wait_for_exit(status=128 + signal.SIGKILL)
                names = w.files()
                self.assertGreaterEqual(len(names), kill_after)
                self.assertEqual(names, [f"kil{n:03d}.pcx" for n in range(1, len(names) + 1)],
                                 f"killed after {kill_after} files: the first files, nothing hidden")
                if names:
                    with Image.open(w.root / "capture" / names[0]) as im:
                        self.assertEqual(im.tobytes(), PICTURE)
                    whole = (w.root / "capture" / names[0]).read_bytes()
                    for name in names:
                        self.assertEqual((w.root / "capture" / name).read_bytes(), whole, name)
                w.s.close()


class Messages(unittest.TestCase):
    def test_a_long_failure_stays_on_row_21_and_mode_normal_leaves_no_trace(self):
        w = Workspace(self)
        (w.root / "capture" / "abc001.pcx").mkdir()  # a folder where the file would go
        w.s.keys("C", "C")
        w.s.wait_for_text("Entrer le chemin")
        w.s.type("C:/capture/./././.")  # 18 characters, leading back to capture
        w.s.keys("Enter")
        w.s.wait_for_text("Repertoire en cours : C:/capture/./././.")
        w.s.keys("S", "y")
        w.s.wait_for(main_screen_shown)
        w.s.keys("U")
        w.s.wait_for_text("Entrer les 3 premieres")
        w.s.type("/ab")  # refused: a prefix names no folder
        w.s.keys("Enter")
        rows = w.s.wait_for(lambda r: "préfixe" in message_line(r), what="the failure")
        self.assertEqual(len(rows[20]), 80, "the message reaches column 80 and no further")
        self.assertEqual(message_line(rows),
                         "Erreur d'écriture de C:/capt...001.pcx : préfixe invalide (ni / ni \\)")
        self.assertEqual(rows[21], "", "nothing on row 22")
        w.s.keys("g")
        w.s.wait_for_text("Image figée")
        w.s.keys("g")
        rows = w.s.wait_for(lambda r: "Mode normal" in message_line(r))
        self.assertEqual(rows[20], " status :  Mode normal")
        self.assertEqual(w.s.cursor(), (75, 21))


class FileSizeLimit(unittest.TestCase):
    def test_u_and_a_fail_with_their_reason_and_the_run_goes_on(self):
        # 64 blocks of 512 bytes: less than any frame's file.
        w = Workspace(self, runner=("sh", "-c", 'ulimit -f 64 && exec "$0" "$@"'))
        w.start_series(3, "ser")
        rows = w.s.wait_for(lambda r: "enregistrées" in message_line(r), what="the series' failure")
        self.assertEqual(message_line(rows), "C:/capture/ser001.pcx : fichier trop grand ; 0 images enregistrées.")
        # U saves the frame the series read last.
        w.s.keys("U")
        w.s.wait_for_text("Entrer les 3 premieres")
        w.s.type("big")
        w.s.keys("Enter")
        rows = w.s.wait_for(lambda r: "Erreur" in message_line(r), what="U's failure")
        self.assertEqual(message_line(rows), "Erreur d'écriture de C:/capture/big001.pcx : fichier trop grand")
        self.assertEqual(w.files(), [], "nothing hidden left either")
        w.s.keys("Q", "y")
        w.s.wait_for_exit()
        self.assertTrue(w.s.terminal_restored())


class Replacing(unittest.TestCase):
    def test_a_replaced_file_keeps_its_mode_and_gets_the_new_picture(self):
        w = Workspace(self)
        old = w.root / "capture" / "rep001.pcx"
        old.write_bytes(b"earlier picture")
        old.chmod(0o640)
        w.s.keys("U")
        w.s.wait_for_text("Entrer les 3 premieres")
        w.s.type("rep")
        w.s.keys("Enter")
        w.s.wait_for_text("Enregistrement de l'image dans C:/capture/ terminée.")
        self.assertEqual(stat.S_IMODE(old.stat().st_mode), 0o640)
        with Image.open(old) as im:
            self.assertEqual((im.mode, im.size), ("L", (512, 256)))
        self.assertEqual(w.files(), ["rep001.pcx"])


if __name__ == "__main__":
    unittest.main()
