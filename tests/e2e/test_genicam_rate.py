"""A GenICam camera at a fast rate through the real binary: a headless capture saves every
frame it sends, one file for each frame id without a gap, and the record says no frame was
dropped. At 250 frames/s a capture that kept only the newest frame lost about one in five;
the camera's top rate, which a build with sanitizers cannot keep up with, is bench/'s."""
import hashlib
import unittest

from genicam_camera import FakeCamera, records
from net_namespace import net_namespace
from tmux_driver import temp_dir

FRAMES = 300


class CameraAtItsRate(unittest.TestCase):
    def setUp(self):
        self.root = temp_dir(self, "framegrab-rate-")
        self.camera = FakeCamera(self, net_namespace(self))
        self.camera.start()

    def test_a_headless_capture_saves_every_frame_the_camera_sends(self):
        # PGM, the cheapest format to write, keeps the test about the camera's path.
        self.camera.run(f"--source=genicam:{self.camera.id},AcquisitionFrameRate=250", "-o", "f%04d.pgm",
                        "-n", str(FRAMES), "-q", "--metadata=rate.csv", cwd=self.root, timeout=120)
        rows = records(self.root / "rate.csv")
        self.assertEqual([r["file"] for r in rows], [f"f{n:04d}.pgm" for n in range(1, FRAMES + 1)])
        ids = [int(r["frame_id"]) for r in rows]
        self.assertEqual(ids, list(range(ids[0], ids[0] + FRAMES)), "every frame id, each once, in order")
        self.assertEqual([r["dropped"] for r in rows[1:]], ["0"] * (FRAMES - 1))
        # The camera's pattern moves on with every frame (and comes round again after 255):
        # no file holds the frame of the one before.
        digests = [hashlib.sha256((self.root / r["file"]).read_bytes()).digest() for r in rows]
        self.assertEqual([n for n in range(1, FRAMES) if digests[n] == digests[n - 1]], [])


if __name__ == "__main__":
    unittest.main()
