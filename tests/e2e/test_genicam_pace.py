"""A GenICam camera slower than the card's own one-second wait (half a frame a second)
through the real binary: captured headless, by A and by M, each frame one of its own; the
caption names the camera, its rate and its state; and --timeout bounds the wait, with a
message that names the camera."""
import unittest

from genicam_camera import FakeCamera, records
from live_probe import save_series
from net_namespace import net_namespace
from tmux_driver import main_screen_shown, temp_dir, wait_until

SLOW = "AcquisitionFrameRate=0.5"


def caption_row(s):
    return s.tmux("capture-pane", "-p", "-t", "main").stdout.split("\n")[25].rstrip()


class SlowCamera(unittest.TestCase):
    def setUp(self):
        self.root = temp_dir(self, "framegrab-pace-")
        (self.root / "capture").mkdir()
        self.camera = FakeCamera(self, net_namespace(self))
        self.camera.start()

    def test_a_headless_capture_waits_for_each_frame_of_its_own(self):
        self.camera.run(f"--source=genicam:{self.camera.id},{SLOW}", "-o", "slow%d.png", "-n", "3",
                        "--metadata=slow.csv", cwd=self.root)
        rows = records(self.root / "slow.csv")
        self.assertEqual([r["file"] for r in rows], ["slow1.png", "slow2.png", "slow3.png"])
        ids = [int(r["frame_id"]) for r in rows]
        self.assertEqual(ids, sorted(set(ids)), "each frame one the camera sent after the one before")
        # On the camera's own clock, its frames come two seconds apart once it runs.
        times = [float(r["frame_time"]) for r in rows]
        self.assertGreater(times[2] - times[1], 1.5, times)
        for row in rows:
            self.assertEqual((row["timing"], row["base"], row["dropped"] or "0"), ("", "", "0"), row)
            self.assertEqual(float(row["exposure_us"]), 10000.0)

    def test_timeout_bounds_the_wait_and_the_message_names_the_camera(self):
        done = self.camera.run(f"--source=genicam:{self.camera.id},{SLOW}", "-o", "t%d.png", "-n", "4",
                               "--timeout=0.3", cwd=self.root, status=1, text=True)
        self.assertRegex(done.stderr, rf"framegrab: camera {self.camera.id} sent no frame in 0\.3 s; [0-3] frames? "
                                      r"saved\n$")

    def test_m_and_a_read_a_slow_camera_out_and_the_caption_names_it(self):
        # A row below the screen for the caption.
        s = self.camera.session(self.root, f"--source=genicam:{self.camera.id},{SLOW}", height=26)
        # As much of it as 80 columns hold.
        caption = f"carte simulée en 0x300, caméra {self.camera.id}, en direct, 0,5 images/s"[:80]
        wait_until(lambda: caption_row(s) == caption, f"the caption {caption!r}", timeout=30)
        s.keys("m")
        s.wait_for(lambda r: not main_screen_shown(r), timeout=30, what="the preview")
        s.keys("x")
        s.wait_for_text("Visualisation terminée.", timeout=30)
        self.assertIn("terminée", save_series(s, 3, "lnt"))
        s.keys("q", "y")
        s.wait_for_exit(timeout=30)
        from PIL import Image
        frames = []
        for n in range(1, 4):
            with Image.open(self.root / "capture" / f"lnt{n:03d}.pcx") as im:
                frames.append(im.tobytes())
        self.assertEqual(len(set(frames)), 3, "A saved three frames of the camera's own")


if __name__ == "__main__":
    unittest.main()
