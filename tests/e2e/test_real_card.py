"""The real-card path of the unmodified binary (--card=isa), run under the port-trapping
harness that answers ioperm and serves each port instruction with the simulated card: the
main screen, a saved frame, G, and the privileges left after start-up."""
import os
import pathlib
import shutil
import subprocess
import unittest

from PIL import Image

from tmux_driver import FRAMEGRAB, Session, main_screen_shown, message_line, temp_dir

ISA_HARNESS = os.environ.get("ISA_HARNESS")
NOBODY = 65534
# Each port access is a trap into the harness: a frame read-out takes seconds.
SLOW = 300


def harness_frame(number):
    """The picture the harness's card shows as frame `number`."""
    return bytes((x + 2 * y + 16 * number) & 0xFF for y in range(256) for x in range(512))


def proc_status(pid):
    fields = {}
    for line in pathlib.Path(f"/proc/{pid}/status").read_text().splitlines():
        name, _, value = line.partition(":")
        fields[name] = value.split()
    return fields


@unittest.skipUnless(ISA_HARNESS, "the port-trapping harness is built on x86-64 Linux only")
class RealCardUnderTheHarness(unittest.TestCase):
    def start(self, env=None, binary=None, harness_options=()):
        self.root = temp_dir(self, "framegrab-isa-")
        (self.root / "capture").mkdir()
        # Whoever framegrab becomes must be able to save there.
        os.chmod(self.root, 0o755)
        os.chmod(self.root / "capture", 0o777)
        s = Session("--card=isa", "--preview=none", f"--drive=C:{self.root}", cwd=self.root, env=env,
                    runner=[ISA_HARNESS, *harness_options], binary=binary)
        self.addCleanup(s.close)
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
        self.assertEqual(s.wait_for_exit(timeout=SLOW), 0, s.stderr())
        self.assertTrue(s.terminal_restored())

    @unittest.skipUnless(os.geteuid() == 0, "becoming another user needs root")
    def test_after_start_up_it_runs_as_the_user_behind_sudo_without_any_capability(self):
        s = self.start(env={"SUDO_UID": str(NOBODY), "SUDO_GID": str(NOBODY)})
        pid = s.pid()
        self.assertIsNotNone(pid)
        status = proc_status(pid)
        self.assertEqual(status["Uid"], [str(NOBODY)] * 4)
        self.assertEqual(status["Gid"], [str(NOBODY)] * 4)
        self.assertEqual(status["Groups"], [str(NOBODY)])
        for capabilities in ("CapInh", "CapPrm", "CapEff", "CapBnd", "CapAmb"):
            self.assertEqual(int(status[capabilities][0], 16), 0, capabilities)
        # It still drives the card, and saves as that user.
        s.keys("U")
        s.wait_for_text("Entrer les 3 premieres lettres", timeout=SLOW)
        s.type("usr")
        s.keys("Enter")
        s.wait_for_text("Enregistrement de l'image dans C:/capture/ terminée.", timeout=SLOW)
        saved = self.root / "capture" / "usr001.pcx"
        self.assertEqual(saved.stat().st_uid, NOBODY)


    @unittest.skipUnless(os.geteuid() == 0 and shutil.which("setcap"), "a file capability needs root and setcap")
    def test_a_file_capability_is_given_up_after_start_up(self):
        # With CAP_SETPCAP beside it the bounding set can be emptied too; without, nothing
        # started later may gain a privilege instead.
        for capabilities, bounding_emptied in (("cap_sys_rawio+ep", False), ("cap_sys_rawio,cap_setpcap+ep", True)):
            with self.subTest(capabilities=capabilities):
                folder = temp_dir(self, "framegrab-setcap-")
                os.chmod(folder, 0o755)
                binary = folder / "framegrab"
                shutil.copy(FRAMEGRAB, binary)
                subprocess.run(["setcap", capabilities, str(binary)], check=True)
                s = self.start(binary=binary, harness_options=[f"--user={NOBODY}:{NOBODY}"])
                status = proc_status(s.pid())
                self.assertEqual(status["Uid"], [str(NOBODY)] * 4)
                for name in ("CapInh", "CapPrm", "CapEff", "CapAmb"):
                    self.assertEqual(int(status[name][0], 16), 0, name)
                if bounding_emptied:
                    self.assertEqual(int(status["CapBnd"][0], 16), 0)
                else:
                    self.assertEqual(status["NoNewPrivs"], ["1"])
                # No quitting here: with a file capability the program runs in secure mode,
                # where a sanitizer build ignores ASAN_OPTIONS and its leak check, which
                # cannot work under a tracer, would fail the exit.
                s.close()


if __name__ == "__main__":
    unittest.main()
