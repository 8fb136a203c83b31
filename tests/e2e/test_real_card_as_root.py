"""The privileges the real-card path leaves after start-up, under the port-trapping harness:
becoming the user behind sudo and giving up a file capability both need root. Without root
every case here is skipped, and ctest reports the file as skipped rather than passed."""
import os
import pathlib
import shutil
import signal
import subprocess
import unittest

import launcher
import test_real_card
from test_real_card import ISA_HARNESS, SLOW
from tmux_driver import temp_dir

NOBODY = 65534


def proc_status(pid):
    fields = {}
    for line in pathlib.Path(f"/proc/{pid}/status").read_text().splitlines():
        name, _, value = line.partition(":")
        fields[name] = value.split()
    return fields


@unittest.skipUnless(os.geteuid() == 0, "needs root: it becomes another user")
@unittest.skipUnless(ISA_HARNESS, "the port-trapping harness is built on x86-64 Linux only")
class PrivilegesGivenUp(unittest.TestCase):
    start = test_real_card.RealCardUnderTheHarness.start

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

    @unittest.skipUnless(shutil.which("setcap"), "setcap is needed")
    def test_a_file_capability_is_given_up_after_start_up(self):
        # With CAP_SETPCAP beside it the bounding set can be emptied too; without, nothing
        # started later may gain a privilege instead.
        for capabilities, bounding_emptied in (("cap_sys_rawio+ep", False), ("cap_sys_rawio,cap_setpcap+ep", True)):
            with self.subTest(capabilities=capabilities):
                folder = temp_dir(self, "framegrab-setcap-")
                os.chmod(folder, 0o755)
                binary = folder / "framegrab"
                shutil.copy(launcher.FRAMEGRAB, binary)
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
                # Ended by a signal, not Q: with a file capability the program runs in secure
                # mode, where a sanitizer build ignores ASAN_OPTIONS, and its leak check, which
                # cannot work under a tracer, would fail a normal exit.
                os.kill(s.pid(), signal.SIGTERM)
                s.wait_for_exit(status=128 + signal.SIGTERM)
                s.close()


if __name__ == "__main__":
    unittest.main()
