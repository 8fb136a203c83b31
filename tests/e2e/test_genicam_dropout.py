"""A headless run through a GenICam camera that is killed and started again mid-run (the
real binary, Aravis's simulated camera in a namespace of the test's own): within
--timeout the run goes on and completes, and its record shows the gap, the reconnect and
the slots missed; a camera that does not come back within it ends the run, named, with
how many frames were saved."""
import signal
import subprocess
import time
import unittest

from genicam_camera import FakeCamera, records
from net_namespace import net_namespace
from tmux_driver import temp_dir, wait_until


class Dropout(unittest.TestCase):
    def setUp(self):
        self.root = temp_dir(self, "framegrab-dropout-")
        self.camera = FakeCamera(self, net_namespace(self))
        self.camera.start()

    def start_run(self, *args):
        return self.camera.start_run(f"--source=genicam:{self.camera.id}", *args, cwd=self.root,
                                     stdout=subprocess.DEVNULL, text=True)

    def test_a_run_goes_on_through_a_camera_killed_and_started_again(self):
        count, interval = 8, 0.5
        fg = self.start_run("-o", "k%d.pgm", "-n", str(count), f"--interval={interval}", "--timeout=60",
                            "--metadata=k.csv")
        wait_until(lambda: (self.root / "k3.pgm").exists(), "the first frames", timeout=60)
        self.camera.stop(signal.SIGKILL)
        gone = sorted(p.name for p in self.root.glob("k*.pgm"))
        # Away long enough that some slots are missed: a frame that came just before the
        # kill may still be taken, so the acquisition left waiting may start up to two
        # slots after the kill, and the slot after it is missed only once the camera has
        # been away for more than four.
        back_after = time.monotonic() + 5 * interval
        wait_until(lambda: time.monotonic() > back_after, "two slots of the run to pass")
        self.camera.start()
        _, stderr = fg.finish(timeout=120)
        self.assertIn(f"{count} frames saved", stderr)
        rows = records(self.root / "k.csv")
        self.assertEqual([r["file"] for r in rows], [f"k{n}.pgm" for n in range(1, count + 1)])
        # The first frame of the camera started again: opened once more, its frames
        # numbered afresh (nothing said of drops across the gap), and the slots whose time
        # passed while it was gone missed, not shifted.
        back = next(k for k, r in enumerate(rows) if r["reconnects"] == "1")
        self.assertGreaterEqual(back, len(gone) - 1, rows)
        self.assertEqual([r["reconnects"] for k, r in enumerate(rows) if k != back], ["0"] * (count - 1), rows)
        self.assertEqual(rows[back]["dropped"], "", rows[back])
        # Missed by the frame that waited for the camera, or by the one after it.
        self.assertGreater(sum(int(r["slots_missed"]) for r in rows[back:back + 2]), 0, rows)
        # Every frame keeps to the run's grid: each starts within the slot its row says.
        slot = -1
        for row in rows:
            slot += 1 + int(row["slots_missed"])
            self.assertGreaterEqual(float(row["seconds"]), slot * interval - 0.001, row)
            self.assertLess(float(row["seconds"]), (slot + 1) * interval, row)

    def test_a_camera_that_is_not_back_within_the_timeout_ends_the_run(self):
        fg = self.start_run("-o", "e%d.pgm", "-n", "1000", "--timeout=3")
        wait_until(lambda: (self.root / "e2.pgm").exists(), "the first frames", timeout=60)
        self.camera.stop(signal.SIGKILL)
        _, stderr = fg.finish(status=1, timeout=120)
        saved = len(list(self.root.glob("e*.pgm")))
        self.assertRegex(stderr, rf"^framegrab: camera {self.camera.id} sent no frame in 3\.0 s( \(lost: opening "
                                 rf"it again.*\))?; {saved} frames saved\n$")


if __name__ == "__main__":
    unittest.main()
