"""--source=genicam through the real binary, against Aravis's own simulated GigE Vision
camera: the card shows and saves the camera's pictures as Aravis itself delivers them,
feature settings reach the camera, bad settings stop the start with the camera's reason,
and a camera killed mid-run leaves the card without an answer until it is back.

Each test runs its camera, framegrab and Aravis's own tools in a network namespace of its
own (the camera's port is fixed), and every look at the camera checks its serial."""
import pathlib
import signal
import subprocess
import unittest

import launcher
from genicam_camera import ADDRESS, FakeCamera
from live_probe import LiveSourceSteps, card_answers, near_one_of, save_series
from net_namespace import net_namespace
from tmux_driver import main_screen_shown, temp_dir, wait_until

GRAB = pathlib.Path(__file__).parent / "peers" / "aravis_grab.py"


def scaled(raw, width, height):
    """Mono8 pictures of one size, one after the other, as the card should hold each: 512 x
    256, area averaging."""
    out = subprocess.run(["ffmpeg", "-v", "error", "-f", "rawvideo", "-pix_fmt", "gray", "-s", f"{width}x{height}",
                          "-i", "-", "-vf", "scale=512:256:flags=area", "-f", "rawvideo", "-pix_fmt", "gray", "-"],
                         input=raw, check=True, capture_output=True).stdout
    return [out[k:k + 512 * 256] for k in range(0, len(out), 512 * 256)]


def pictures_through_aravis(camera, seconds=4.0):
    """Every distinct picture the camera delivers in `seconds`, read by Aravis itself and
    scaled as the card does."""
    folder = temp_dir(camera.test, "framegrab-aravis-")
    subprocess.run(camera.namespace.command(["/usr/bin/python3", GRAB, ADDRESS, camera.serial, seconds, folder]),
                   stdin=subprocess.DEVNULL, check=True, timeout=120)
    pictures = []
    for path in folder.iterdir():
        width, height = map(int, path.stem.split("x"))
        pictures += scaled(path.read_bytes(), width, height)
    return pictures


class GenicamCamera(LiveSourceSteps, unittest.TestCase):
    def setUp(self):
        self.namespace = net_namespace(self)
        self.root = temp_dir(self, "framegrab-genicam-")
        (self.root / "capture").mkdir()
        self.camera = FakeCamera(self, self.namespace)
        self.camera.start()

    def start(self, source, env=None):
        return super().start(source, env, runner=self.namespace.command([]))

    def run_fg(self, *args, **kwargs):
        return launcher.run(*args, runner=self.namespace.command([]), **kwargs)

    def show_one_frame(self, s):
        """M, then back: the card answered with a picture."""
        s.keys("m")
        s.wait_for(lambda r: not main_screen_shown(r), what="the preview")
        s.keys("x")
        s.wait_for_text("Visualisation terminée.", timeout=20)

    def assert_from_camera(self, frame, pictures, what):
        self.assertTrue(near_one_of(frame, pictures), f"{what}: within 1 level of none of the {len(pictures)} "
                                                      "pictures Aravis delivered")

    def test_m_shows_and_a_saves_distinct_frames_that_aravis_delivers(self):
        s = self.start(f"genicam:{self.camera.id}")
        self.show_one_frame(s)
        s.keys("u")
        s.wait_for_text("Entrer les 3 premieres lettres")
        s.type("vue")
        s.keys("Enter")
        s.wait_for_text("Enregistrement de l'image dans C:/capture/ terminée.", timeout=20)
        self.assertIn("terminée", save_series(s, 5, "cam"))
        self.quit(s)
        series = [self.saved(f"cam{n:03d}.pcx") for n in range(1, 6)]
        self.assertEqual(len(set(series)), 5, "A never saves the same camera frame twice")
        pictures = pictures_through_aravis(self.camera)
        self.assertGreater(len(pictures), 5)
        self.assert_from_camera(self.saved("vue001.pcx"), pictures, "the frame M showed")
        for n, frame in enumerate(series, 1):
            self.assert_from_camera(frame, pictures, f"saved frame {n}")

    def test_feature_settings_reach_the_camera(self):
        s = self.start(f"genicam:{self.camera.id},GainRaw=7,ExposureTimeAbs=20000")
        self.assertEqual(self.camera.feature("GainRaw"), "7")
        self.assertEqual(float(self.camera.feature("ExposureTimeAbs")), 20000.0)
        self.show_one_frame(s)
        self.quit(s)

    def test_a_setting_the_camera_refuses_stops_the_start_with_its_reason(self):
        cases = [
            ("NoSuchFeature=1", "NoSuchFeature: the camera has no such feature"),
            ("GainRaw=99", "GainRaw=99: "),
            ("PixelFormat=Bogus", "PixelFormat=Bogus: "),
            ("GainRaw", "Feature=Value"),
        ]
        for setting, reason in cases:
            with self.subTest(setting):
                result = self.run_fg(f"--source=genicam:{ADDRESS},{setting}", status=1, text=True, timeout=60)
                self.assertEqual(result.stderr.count("\n"), 1, result.stderr)
                self.assertIn(reason, result.stderr)
        self.assertEqual(self.camera.feature("GainRaw"), "0", "a refused value is not half set")

    def test_a_camera_that_is_not_there_is_refused_at_start(self):
        result = self.run_fg("--source=genicam:No-Such-Camera", status=1, text=True, timeout=60)
        self.assertIn("genicam:No-Such-Camera: ", result.stderr)

    def test_a_headless_capture_saves_ten_distinct_frames_that_aravis_delivers(self):
        (self.root / "shots").mkdir()
        self.run_fg(f"--source=genicam:{ADDRESS}", "-o", "shots/img%03d.png", "-n", "10", cwd=self.root, timeout=120)
        from PIL import Image
        frames = []
        for n in range(1, 11):
            with Image.open(self.root / "shots" / f"img{n:03d}.png") as im:
                self.assertEqual((im.format, im.mode, im.size), ("PNG", "L", (512, 256)))
                frames.append(im.tobytes())
        self.assertEqual(sorted(p.name for p in (self.root / "shots").iterdir()),
                         [f"img{n:03d}.png" for n in range(1, 11)])
        self.assertEqual(len(set(frames)), 10, "each file is a camera frame of its own")
        pictures = pictures_through_aravis(self.camera)
        for n, frame in enumerate(frames, 1):
            self.assert_from_camera(frame, pictures, f"headless frame {n}")

    def test_a_camera_killed_mid_run_stops_the_card_until_it_is_back(self):
        s = self.start(f"genicam:{ADDRESS}")
        self.show_one_frame(s)
        self.camera.stop(signal.SIGKILL)
        # A frame that came in just before the kill is still a new one: the card stops
        # answering once there is none.
        wait_until(lambda: not card_answers(s), "the card to stop answering without a camera", timeout=30)
        self.camera.start()
        # The camera is found again within a few seconds; until then the card does not answer.
        wait_until(lambda: card_answers(s), "pictures to come back", timeout=60)
        self.camera.stop(signal.SIGKILL)
        self.quit(s)  # leaves without waiting on the lost camera


if __name__ == "__main__":
    unittest.main()
