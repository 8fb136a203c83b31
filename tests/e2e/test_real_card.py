"""The real-card path of the unmodified binary (--card=isa), run under the port-trapping
harness that answers ioperm and serves each port instruction with the simulated card: the
main screen, a saved frame and G (the privileges left after start-up, which need root, are
in test_real_card_as_root)."""
import os
import unittest

from PIL import Image

from tmux_driver import Session, main_screen_shown, message_line, temp_dir

ISA_HARNESS = os.environ.get("ISA_HARNESS")
# Each port access is a trap into the harness: a frame read-out takes seconds.
SLOW = 300


def harness_frame(number):
    """The picture the harness's card shows as frame `number`."""
    return bytes((x + 2 * y + 16 * number) & 0xFF for y in range(256) for x in range(512))


@unittest.skipUnless(ISA_HARNESS, "the port-trapping harness is built on x86-64 Linux only")
class RealCardUnderTheHarness(unittest.TestCase):
    def start(self, env=None, binary=None, harness_options=()):
        self.root = temp_dir(self, "framegrab-isa-")
        (self.root / "capture").mkdir()
        # Whoever framegrab becomes must be able to save there.
        os.chmod(self.root, 0o755)
        os.chmod(self.root / "capture", 0o777)
        s = Session(self, "--card=isa", "--preview=none", f"--drive=C:{self.root}", cwd=self.root, env=env,
                    runner=[ISA_HARNESS, *harness_options], binary=binary)
        s.wait_for(main_screen_shown, timeout=SLOW, what="the main screen")
        return s

    def test_a_saves_the_frame_the_card_holds_and_g_freezes_and_releases(self):
        s = self.start()
        s.keys("A")
        s.wait_for_text("Entrer le nombre d'images a enregistrer", timeout=SLOW)
        s.type("1")
        s.keys("Enter")
        s.wait_for_text("Entrer les 3 premieres lettres", timeout=SLOW)
        s.type("isa")
        s.keys("Enter")
        s.wait_for_text("Enregistrement de 1 images dans C:/capture/ [y/n]?", timeout=SLOW)
        s.keys("y")
        rows = s.wait_for(lambda r: "terminée" in message_line(r), timeout=SLOW, what="the completion message")
        self.assertEqual(message_line(rows), "Enregistrement de 1 images dans C:/capture/ terminée.")
        self.assertEqual(sorted(p.name for p in (self.root / "capture").iterdir()), ["isa001.pcx"])
        with Image.open(self.root / "capture" / "isa001.pcx") as im:
            self.assertEqual((im.mode, im.size), ("L", (512, 256)))
            self.assertEqual(im.tobytes(), harness_frame(0), "the first frame the card froze")

        s.keys("g")
        s.wait_for(lambda r: message_line(r) == "Image figée  :  G = retour en mode normal.", timeout=SLOW)
        s.keys("g")
        s.wait_for(lambda r: message_line(r) == "Mode normal", timeout=SLOW)
        s.keys("q", "y")
        s.wait_for_exit(timeout=SLOW)
        self.assertTrue(s.terminal_restored())


if __name__ == "__main__":
    unittest.main()
