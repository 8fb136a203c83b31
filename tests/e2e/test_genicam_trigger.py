"""--trigger through the real binary on Aravis's simulated camera: a software trigger gives
each acquisition exactly the frame it triggered (the camera's frame ids, one after the
other, across runs too), a trigger on the camera's input waits for it up to --timeout, and
the trigger's settings are put back as they were found after Q, a signal and an error,
read back with Aravis's own tool, while the features the user set stay as set."""
import signal
import subprocess
import unittest

from genicam_camera import FakeCamera, records
from live_probe import save_series
from net_namespace import net_namespace
from tmux_driver import temp_dir, wait_until

# Not the camera's own default source, so that putting back is told from leaving alone
# or from a camera that forgets: the frame trigger off, on the software source.
FOUND = ("FrameStart", "Off", "Software")


def switches(pid):
    """How often the process's main thread has given the processor away."""
    with open(f"/proc/{pid}/task/{pid}/status") as status:
        return next(int(line.split()[1]) for line in status if line.startswith("voluntary_ctxt_switches"))


class Trigger(unittest.TestCase):
    def setUp(self):
        self.root = temp_dir(self, "framegrab-trigger-")
        (self.root / "capture").mkdir()
        self.camera = FakeCamera(self, net_namespace(self))
        self.camera.start()
        self.camera.control("TriggerSelector=FrameStart", "TriggerMode=Off", "TriggerSource=Software")
        self.assertEqual(self.camera.trigger_settings(), FOUND)

    def source(self, *features):
        return ",".join([f"--source=genicam:{self.camera.id}", *features])

    def test_a_software_trigger_gives_each_acquisition_the_frame_it_triggered(self):
        ids = []
        for run, count in enumerate((5, 1), 1):
            self.camera.run(self.source(), "--trigger=software", "-o", f"r{run}_%d.png", "-n", str(count),
                            f"--metadata=r{run}.csv", cwd=self.root)
            rows = records(self.root / f"r{run}.csv")
            self.assertEqual(len(rows), count)
            self.assertTrue(all(r["dropped"] in ("", "0") for r in rows), rows)
            ids += [int(r["frame_id"]) for r in rows]
        # The camera numbers every frame it takes: one trigger, one frame, none between,
        # not even from one run to the next.
        self.assertEqual(ids, list(range(ids[0], ids[0] + 6)), ids)
        self.assertEqual(self.camera.trigger_settings(), FOUND)

    def test_a_trigger_on_the_input_is_waited_for_up_to_the_timeout(self):
        done = self.camera.run(self.source(), "--trigger=Line0", "--timeout=1.5", "-o", "l%d.png", cwd=self.root,
                               status=1, text=True)
        self.assertEqual(done.stderr, f"framegrab: camera {self.camera.id} sent no frame in 1.5 s (waiting for its "
                                      "trigger on Line0); 0 frames saved\n")
        self.assertEqual(self.camera.trigger_settings(), FOUND, "put back after an error")

    def test_a_trigger_the_camera_cannot_take_stops_the_start_and_changes_nothing(self):
        done = self.camera.run(self.source(), "--trigger=Line7", "-o", "x.png", cwd=self.root, status=1, text=True)
        self.assertIn("TriggerSource=Line7: ", done.stderr)
        self.assertEqual(self.camera.trigger_settings(), FOUND)

    def test_the_trigger_is_put_back_after_q_and_after_a_signal(self):
        def quit_(s):
            s.keys("q", "y")
            return 0

        def terminate(s):
            pid = s.pid()
            self.assertIsNotNone(pid)
            subprocess.run(["kill", "-TERM", str(pid)], check=True)
            return 128 + signal.SIGTERM

        for way_out in (quit_, terminate):
            with self.subTest(way_out.__name__):
                s = self.camera.session(self.root, self.source("GainRaw=3"), "--trigger=software")
                self.assertIn("terminée", save_series(s, 2, way_out.__name__[:3]))
                self.assertEqual(self.camera.control("GainRaw")["GainRaw"], "3")
                s.wait_for_exit(timeout=30, status=way_out(s))
                self.assertEqual(self.camera.trigger_settings(), FOUND)
                self.assertEqual(self.camera.control("GainRaw")["GainRaw"], "3", "a feature set stays as set")
                s.close()

    def test_a_signal_does_not_wait_for_the_end_of_a_long_wait_for_the_trigger(self):
        s = self.camera.session(self.root, self.source(), "--trigger=Line0", "--timeout=600")
        pid = s.pid()
        self.assertIsNotNone(pid)
        before = switches(pid)
        s.keys("m")  # waits for the camera's input, which never fires
        # The card's wait gives the processor away thousands of times a second, a key
        # wait ten times: the main thread is in the wait once it has switched far more.
        wait_until(lambda: switches(pid) > before + 500, "the read-out to wait for the trigger")
        subprocess.run(["kill", "-TERM", str(pid)], check=True)
        s.wait_for_exit(timeout=30, status=128 + signal.SIGTERM)
        self.assertTrue(s.terminal_restored())
        self.assertEqual(self.camera.trigger_settings(), FOUND)

    def test_the_trigger_is_put_back_after_a_signal_ends_a_headless_run(self):
        fg = self.camera.start_run(self.source(), "--trigger=software", "-o", "h%06d.pgm", "-n", "1000000",
                                   cwd=self.root, stdout=subprocess.DEVNULL, text=True)
        wait_until(lambda: (self.root / "h000003.pgm").exists(), "the run to save frames", timeout=60)
        fg.send_signal(signal.SIGTERM)
        _, stderr = fg.finish(status=128 + signal.SIGTERM)
        self.assertIn("stopped by SIGTERM", stderr)
        self.assertEqual(self.camera.trigger_settings(), FOUND)


if __name__ == "__main__":
    unittest.main()
