"""--source=v4l2:DEVICE and a bare V4L2 device through the real binary, on a camera that a
preloaded library makes up (tests/v4l2_device): GREY, YUYV and MJPEG frames of a known
pattern reach the card as the camera sent them, A saves distinct frames, refused settings
stop the start, a camera that stops delivering leaves the card without an answer until it
runs again, and Q leaves at once whatever the camera does."""
import csv
import json
import os
import subprocess
import unittest

from PIL import Image

import launcher
from live_probe import LiveSourceSteps, card_answers, largest_difference, save_series, show_and_save_one
from tmux_driver import temp_dir, wait_until
from v4l2_test_device import DEVICE, device_env, read_state

FRAME_BYTES = 512 * 256


def pattern(k, width, height):
    """Frame k's luma as the fake camera makes it."""
    return bytes((x + 2 * y + 3 * k) & 0xFF for y in range(height) for x in range(width))


def yuyv(luma):
    """Luma with neutral chroma, as YUYV."""
    out = bytearray(2 * len(luma))
    out[0::2] = luma
    out[1::2] = b"\x80" * len(luma)
    return bytes(out)


def scaled(raw, pix_fmt, width, height):
    """Pictures as ffmpeg turns them into the card's: 512 x 256 grey, area averaging."""
    return subprocess.run(["ffmpeg", "-v", "error", "-f", "rawvideo", "-pix_fmt", pix_fmt, "-s", f"{width}x{height}",
                           "-i", "-", "-vf", "scale=512:256:flags=area", "-f", "rawvideo", "-pix_fmt", "gray", "-"],
                          input=raw, check=True, capture_output=True).stdout


def decoded(jpeg):
    """A JPEG as ffmpeg decodes it, as the card should hold it."""
    return subprocess.run(["ffmpeg", "-v", "error", "-i", str(jpeg), "-vf", "scale=512:256:flags=area",
                           "-pix_fmt", "gray", "-f", "rawvideo", "-"],
                          check=True, stdin=subprocess.DEVNULL, capture_output=True).stdout


class V4l2Camera(LiveSourceSteps, unittest.TestCase):
    def setUp(self):
        self.root = temp_dir(self, "framegrab-v4l2-")
        (self.root / "capture").mkdir()
        self.control = self.root / "control"
        self.state = self.root / "controls"

    def camera(self, format_="GREY", size=(512, 256), jpegs=()):
        return device_env(self.state, format=format_, size=f"{size[0]}x{size[1]}", control=self.control,
                          jpegs=":".join(str(j) for j in jpegs))

    def raw_frames(self, format_, width, height):
        """Every frame the camera can send, as the card should hold it (the pattern repeats
        after 256 frames)."""
        lumas = [pattern(k, width, height) for k in range(256)]
        if format_ == "GREY" and (width, height) == (512, 256):
            out = b"".join(lumas)  # nothing to convert: the card holds the camera's bytes
        elif format_ == "GREY":
            out = scaled(b"".join(lumas), "gray", width, height)
        else:
            out = scaled(b"".join(yuyv(luma) for luma in lumas), "yuyv422", width, height)
        return [out[i:i + FRAME_BYTES] for i in range(0, len(out), FRAME_BYTES)]

    def assert_one_of(self, frame, candidates, what):
        # The nearest candidate by a corner first: comparing whole frames with all of them is slow.
        nearest = min(candidates, key=lambda c: largest_difference(frame[:64], c[:64]))
        self.assertLessEqual(largest_difference(frame, nearest), 1, what)

    def test_grey_yuyv_and_mjpeg_frames_reach_the_card_as_the_camera_sent_them(self):
        jpegs = []
        for k in range(4):
            jpegs.append(self.root / f"frame{k}.jpg")
            Image.frombytes("L", (640, 480), pattern(17 * k, 640, 480)).save(jpegs[-1], quality=90)
        cases = [
            ("GREY", (512, 256), DEVICE, ()),
            ("YUYV", (640, 480), f"v4l2:{DEVICE}", ()),
            ("MJPG", (640, 480), f"v4l2:{DEVICE},input_format=mjpeg", jpegs),
        ]
        for format_, size, source, files in cases:
            with self.subTest(format_):
                s = self.start(source, self.camera(format_, size, files))
                show_and_save_one(s)
                self.assertIn("terminée", save_series(s, 5, format_[:3].lower()))
                self.quit(s)
                candidates = [decoded(j) for j in files] if files else self.raw_frames(format_, *size)
                series = [self.saved(f"{format_[:3].lower()}{n:03d}.pcx") for n in range(1, 6)]
                self.assert_one_of(self.saved("vue001.pcx"), candidates, "the frame M showed")
                for n, frame in enumerate(series, 1):
                    self.assert_one_of(frame, candidates, f"saved frame {n}")
                if not files:  # four JPEGs in turn repeat themselves; the raw pattern does not, this soon
                    self.assertEqual(len(set(series)), 5, "A never saves the same camera frame twice")

    def test_a_headless_record_carries_each_buffers_sequence_and_timestamp(self):
        launcher.run(f"--source={DEVICE}", "-o", "v%d.pgm", "-n", "5", "--metadata=v.csv", cwd=self.root,
                     env=dict(os.environ, **self.camera()))
        with open(self.root / "v.csv", newline="") as f:
            rows = list(csv.DictReader(f))
        self.assertEqual(len(rows), 5)
        for row in rows:
            # The sequence is that very frame's: the camera's pattern for it, byte for byte.
            with Image.open(self.root / row["file"]) as im:
                self.assertEqual(im.tobytes(), pattern(int(row["frame_id"]), 512, 256), row)
            self.assertEqual((row["timing"], row["base"], row["exposure_us"]), ("", "", ""), row)
        for earlier, later in zip(rows, rows[1:]):
            self.assertGreater(int(later["frame_id"]), int(earlier["frame_id"]))
            self.assertGreater(float(later["frame_time"]), float(earlier["frame_time"]))
            self.assertRegex(later["dropped"], r"^\d+$")

    def test_pixels_source_saves_the_frames_at_the_cameras_own_size_in_grey_or_rgb(self):
        def as_rgb(frames, width, height):
            """YUYV frames as swscale turns each whole one into RGB."""
            out = subprocess.run(["ffmpeg", "-v", "error", "-f", "rawvideo", "-pix_fmt", "yuyv422", "-s",
                                  f"{width}x{height}", "-i", "-", "-filter_threads", "1", "-f", "rawvideo",
                                  "-pix_fmt", "rgb24", "-"], input=b"".join(map(yuyv, frames)), check=True,
                                 capture_output=True).stdout
            size = width * height * 3
            return [out[i:i + size] for i in range(0, len(out), size)]

        cases = [
            # the camera's format, its size, the frames it can send as they should be saved, Pillow's mode
            ("GREY", (320, 240), lambda w, h: [pattern(k, w, h) for k in range(256)], "L"),
            ("YUYV", (160, 120), lambda w, h: as_rgb([pattern(k, w, h) for k in range(256)], w, h), "RGB"),
        ]
        env = dict(os.environ)
        for format_, (width, height), frames, mode in cases:
            with self.subTest(format_):
                launcher.run(f"--source={DEVICE}", "--pixels=source", "-o", "own%d.png", "-n", "3", "-q", "-y",
                             cwd=self.root, timeout=60, env=dict(env, **self.camera(format_, (width, height))))
                candidates = set(frames(width, height))
                saved = []
                for n in range(1, 4):
                    with Image.open(self.root / f"own{n}.png") as im:
                        self.assertEqual((im.size, im.mode), ((width, height), mode))
                        saved.append(im.tobytes())
                    self.assertIn(saved[-1], candidates, f"own{n}.png is a frame the camera sent, converted alike")
                self.assertEqual(len(set(saved)), 3, "each file is a camera frame of its own")

    def test_what_cannot_be_opened_is_refused_at_start_with_the_reason(self):
        env = dict(os.environ, **self.camera())
        cases = [
            (f"v4l2:{DEVICE},no_such_setting=1", "no_such_setting: FFmpeg's v4l2 input has no such setting"),
            # What every container takes is none of the v4l2 input's own settings.
            (f"v4l2:{DEVICE},protocol_whitelist=file", "protocol_whitelist: FFmpeg's v4l2 input has no such setting"),
            (f"v4l2:{DEVICE},probesize=32", "probesize: FFmpeg's v4l2 input has no such setting"),
            (f"v4l2:{DEVICE},input_format", "a device setting is written name=value"),
            (f"v4l2:{DEVICE},input_format=mjpeg", f"v4l2:{DEVICE},input_format=mjpeg: "),
            (f"v4l2:{DEVICE},video_size=640x480", "the device gives no 640x480 pictures: the nearest size it offers "
                                                  "is 512x256"),
            ("v4l2:", "v4l2: needs the device"),
            (f"v4l2:{self.root}/no-such-video", "No such file or directory"),
            ("/dev/null", "/dev/null: not a regular file or a folder"),
        ]
        for source, reason in cases:
            with self.subTest(source):
                result = launcher.run(f"--source={source}", status=1, text=True, timeout=60, env=env)
                self.assertEqual(result.stderr.count("\n"), 1, result.stderr)
                self.assertIn(reason, result.stderr)

    def run_fg(self, *args, status):
        return launcher.run(*args, status=status, text=True, timeout=60, env=dict(os.environ, **self.camera()),
                            cwd=self.root)

    def controls(self):
        """The device's controls as --list-settings reads them: name -> (value, access)."""
        rows = map(json.loads, self.run_fg(f"--source=v4l2:{DEVICE}", "--list-settings", "--json",
                                           status=0).stdout.splitlines())
        return {row["name"]: (row["value"], row["access"]) for row in rows if row["type"] != "format"}

    def test_controls_are_set_in_order_with_ffmpegs_settings_and_read_back(self):
        self.assertEqual(self.controls()["exposure_time_absolute"], ("156", "rw inactive"))
        # The exposure is the camera's own until the mode is manual: the order written counts.
        self.run_fg(f"--source=v4l2:{DEVICE},brightness=-10,auto_exposure=Manual Mode,input_format=gray,"
                    "exposure_time_absolute=100,power_line_frequency=2,gain=0x10", "-o", "frame.pgm", status=0)
        state = read_state(self.state)
        self.assertEqual({name: state[name] for name in ("brightness", "auto_exposure", "exposure_time_absolute",
                                                         "power_line_frequency", "gain")},
                         {"brightness": -10, "auto_exposure": 1, "exposure_time_absolute": 100,
                          "power_line_frequency": 2, "gain": 16}, "what reached the device")
        controls = self.controls()
        self.assertEqual(controls["exposure_time_absolute"], ("100", "rw"))
        self.assertEqual(controls["auto_exposure"], ("Manual Mode", "rw"))
        self.assertEqual(controls["power_line_frequency"], ("60 Hz", "rw"))
        self.assertEqual(controls["brightness"], ("-10", "rw"))
        # A menu entry by its number, as v4l2-ctl writes it.
        self.run_fg(f"--source=v4l2:{DEVICE},auto_exposure=3", "-o", "frame.pgm", "-y", status=0)
        self.assertEqual(self.controls()["auto_exposure"], ("Aperture Priority Mode", "rw"))

    def test_a_control_refused_stops_the_start_with_the_reason_and_sets_nothing(self):
        cases = [
            ("exposure_time_absolute=100", "exposure_time_absolute=100: the driver refuses it: Permission denied "
                                           "(the control is inactive: another control, such as an automatic mode, "
                                           "decides it now)"),
            ("pixel_rate=5", "pixel_rate=5: the driver refuses it: Permission denied (the control is read-only)"),
            ("brightness=65", "brightness=65: the control takes a whole number from -64 to 64"),
            ("sharpness=3", "sharpness=3: the control takes a whole number from 0 to 6 in steps of 2"),
            ("auto_exposure=0", "auto_exposure=0: the control's choices are 1 (Manual Mode), "
                                "3 (Aperture Priority Mode)"),
            ("white_balance_automatic=yes", "white_balance_automatic=yes: the control is on (1) or off (0)"),
            ("list_formats=all", f"list_formats: FFmpeg's v4l2 input would print its list where framegrab does not "
                                 f"show it; framegrab --source=v4l2:{DEVICE} --list-settings lists the device's "
                                 "formats"),
        ]
        for setting, reason in cases:
            with self.subTest(setting):
                result = self.run_fg(f"--source=v4l2:{DEVICE},{setting}", "-o", "frame.pgm", status=1)
                self.assertEqual(result.stderr.count("\n"), 1, result.stderr)
                self.assertIn(reason, result.stderr)
                self.assertFalse(self.state.exists(), "nothing reached the device")
                self.assertFalse((self.root / "frame.pgm").exists())

    def test_a_video_size_the_device_has_is_taken(self):
        env = dict(os.environ, **self.camera("GREY"))
        env["FAKE_V4L2_SIZE"] = "1280x720,640x480"  # its own size first
        launcher.run(f"--source=v4l2:{DEVICE},video_size=640x480", "-o", "frame.pgm", timeout=60, env=env,
                     cwd=self.root)
        frame = (self.root / "frame.pgm").read_bytes()[-FRAME_BYTES:]
        self.assert_one_of(frame, self.raw_frames("GREY", 640, 480), "a frame of 640 x 480")

    def test_a_camera_that_stops_leaves_the_card_without_an_answer_until_it_runs_again(self):
        s = self.start(DEVICE, self.camera())
        self.assertTrue(card_answers(s))
        self.control.write_text("stop\n")
        wait_until(lambda: not card_answers(s), "the card to stop answering without camera frames", timeout=60)
        self.control.write_text("run\n")
        wait_until(lambda: card_answers(s), "the card to answer again", timeout=60)
        self.quit(s)

    def test_q_leaves_at_once_whatever_the_camera_does(self):
        for word in ["stop", "hang"]:
            with self.subTest(word):
                self.control.write_text("run\n")
                s = self.start(DEVICE, self.camera())
                self.assertTrue(card_answers(s))
                self.control.write_text(f"{word}\n")
                wait_until(lambda: not card_answers(s), "the camera to stop", timeout=60)
                self.quit(s)


if __name__ == "__main__":
    unittest.main()
