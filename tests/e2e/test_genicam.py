"""--source=genicam through the real binary, against Aravis's own simulated GigE Vision
camera: the card shows and saves the camera's pictures as Aravis itself delivers them,
feature settings reach the camera, bad settings stop the start with the camera's reason,
and a camera killed mid-run leaves the card without an answer until it is back."""
import signal
import subprocess
import time
import unittest

import gi

gi.require_version("Aravis", "0.8")
from gi.repository import Aravis  # noqa: E402

from live_probe import LiveSourceSteps, card_answers, largest_difference, save_series  # noqa: E402
from tmux_driver import FRAMEGRAB, main_screen_shown, temp_dir, wait_until  # noqa: E402

# By its address: found by name, the camera may answer the discovery through another of
# the machine's interfaces, which its stream then cannot reach.
CAMERA = "127.0.0.1"


class FakeCamera:
    """arv-fake-gv-camera on the loopback interface (its fixed GVCP port: one at a time)."""

    def __init__(self, test):
        self.test = test
        self.process = None

    def start(self):
        self.process = subprocess.Popen(["arv-fake-gv-camera-0.8", "-i", "127.0.0.1"], stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        self.test.addCleanup(self.stop)
        wait_until(lambda: self.feature("Width") is not None, "the fake camera to answer", timeout=30)

    def stop(self, sig=signal.SIGTERM):
        if self.process is not None and self.process.poll() is None:
            self.process.send_signal(sig)
            self.process.wait(timeout=30)

    @staticmethod
    def feature(name):
        result = subprocess.run(["arv-tool-0.8", "-n", CAMERA, "control", name], stdin=subprocess.DEVNULL,
                                capture_output=True, text=True, timeout=60)
        for line in result.stdout.splitlines():
            key, _, value = line.partition(" = ")
            if key.strip() == name:
                return value.split()[0]
        return None


def scaled(raw, width, height):
    """A Mono8 picture as the card should hold it: 512 x 256, area averaging."""
    return subprocess.run(["ffmpeg", "-v", "error", "-f", "rawvideo", "-pix_fmt", "gray", "-s", f"{width}x{height}",
                           "-i", "-", "-vf", "scale=512:256:flags=area", "-f", "rawvideo", "-pix_fmt", "gray", "-"],
                          input=raw, check=True, capture_output=True).stdout


def pictures_through_aravis(seconds=4.0):
    """Every distinct picture the camera delivers in `seconds`, read by Aravis itself and
    scaled as the card does."""
    Aravis.update_device_list()
    camera = Aravis.Camera.new(CAMERA)
    camera.set_frame_rate(200.0)
    stream = camera.create_stream(None, None)
    for _ in range(8):
        stream.push_buffer(Aravis.Buffer.new_allocate(camera.get_payload()))
    camera.set_acquisition_mode(Aravis.AcquisitionMode.CONTINUOUS)
    camera.start_acquisition()
    raws = set()
    end = time.monotonic() + seconds
    try:
        while time.monotonic() < end:
            buffer = stream.timeout_pop_buffer(1_000_000)
            if buffer is None:
                continue
            if buffer.get_status() == Aravis.BufferStatus.SUCCESS:
                raws.add((buffer.get_image_width(), buffer.get_image_height(), bytes(buffer.get_data())))
            stream.push_buffer(buffer)
    finally:
        camera.stop_acquisition()
        del stream, camera
    return [scaled(raw, w, h) for w, h, raw in raws]


class GenicamCamera(LiveSourceSteps, unittest.TestCase):
    def setUp(self):
        self.root = temp_dir(self, "framegrab-genicam-")
        (self.root / "capture").mkdir()
        self.camera = FakeCamera(self)
        self.camera.start()

    def show_one_frame(self, s):
        """M, then back: the card answered with a picture."""
        s.keys("m")
        s.wait_for(lambda r: not main_screen_shown(r), what="the preview")
        s.keys("x")
        s.wait_for_text("Visualisation terminée.", timeout=20)

    def assert_from_camera(self, frame, pictures, what):
        self.assertLessEqual(min(largest_difference(frame, p) for p in pictures), 1, what)

    def test_m_shows_and_a_saves_distinct_frames_that_aravis_delivers(self):
        s = self.start(f"genicam:{CAMERA}")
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
        pictures = pictures_through_aravis()
        self.assertGreater(len(pictures), 5)
        self.assert_from_camera(self.saved("vue001.pcx"), pictures, "the frame M showed")
        for n, frame in enumerate(series, 1):
            self.assert_from_camera(frame, pictures, f"saved frame {n}")

    def test_feature_settings_reach_the_camera(self):
        s = self.start(f"genicam:{CAMERA},GainRaw=7,ExposureTimeAbs=20000")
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
                result = subprocess.run([FRAMEGRAB, f"--source=genicam:{CAMERA},{setting}"],
                                        stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertEqual(result.stderr.count("\n"), 1, result.stderr)
                self.assertIn(reason, result.stderr)
        self.assertEqual(self.camera.feature("GainRaw"), "0", "a refused value is not half set")

    def test_a_camera_that_is_not_there_is_refused_at_start(self):
        result = subprocess.run([FRAMEGRAB, "--source=genicam:No-Such-Camera"], stdin=subprocess.DEVNULL,
                                capture_output=True, text=True, timeout=60)
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn("genicam:No-Such-Camera: ", result.stderr)

    def test_a_headless_capture_saves_ten_distinct_frames_that_aravis_delivers(self):
        (self.root / "shots").mkdir()
        result = subprocess.run([FRAMEGRAB, f"--source=genicam:{CAMERA}", "-o", "shots/img%03d.png", "-n", "10"],
                                cwd=self.root, stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=120)
        self.assertEqual(result.returncode, 0, result.stderr)
        from PIL import Image
        frames = []
        for n in range(1, 11):
            with Image.open(self.root / "shots" / f"img{n:03d}.png") as im:
                self.assertEqual((im.format, im.mode, im.size), ("PNG", "L", (512, 256)))
                frames.append(im.tobytes())
        self.assertEqual(sorted(p.name for p in (self.root / "shots").iterdir()),
                         [f"img{n:03d}.png" for n in range(1, 11)])
        self.assertEqual(len(set(frames)), 10, "each file is a camera frame of its own")
        pictures = pictures_through_aravis()
        for n, frame in enumerate(frames, 1):
            self.assert_from_camera(frame, pictures, f"headless frame {n}")

    def test_a_camera_killed_mid_run_stops_the_card_until_it_is_back(self):
        s = self.start(f"genicam:{CAMERA}")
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
