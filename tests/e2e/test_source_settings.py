"""--list-settings of the sources that need no network, through the real binary in both
forms: a file's and a stream's facts as ffprobe reads them, the test chart and a folder as
the card plays them, the V4L2 test device's controls and formats, and what cannot be
listed refused with the reason."""
import json
import os
import subprocess
import unittest

import launcher
from file_server import serve_folder
from listing_forms import SETTINGS, Listing
from tmux_driver import temp_dir
from v4l2_test_device import DEVICE, device_env


class Settings(Listing, unittest.TestCase):
    """Sources that need no network: nothing here looks for cameras."""

    def setUp(self):
        self.root = temp_dir(self, "framegrab-settings-")

    def make(self, name, *ffmpeg_args):
        path = self.root / name
        subprocess.run(["ffmpeg", "-v", "error", *ffmpeg_args, str(path)], check=True, stdin=subprocess.DEVNULL)
        return path

    def test_a_files_and_a_streams_facts_are_what_ffprobe_reads(self):
        # Its index first, for a server that cannot send a part of a file (no Range).
        clip = self.make("clip.mp4", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=30", "-frames:v", "60",
                         "-c:v", "mpeg4", "-pix_fmt", "yuv420p", "-movflags", "+faststart")
        deep = self.make("deep.png", "-f", "lavfi", "-i", "testsrc=size=64x48", "-frames:v", "1",
                         "-pix_fmt", "gray16be")
        pcx = self.make("grey.pcx", "-f", "lavfi", "-i", "testsrc=size=40x30", "-frames:v", "1", "-pix_fmt", "gray")
        port = serve_folder(self, self.root).server_address[1]
        for source, path in [(clip, clip), (deep, deep), (pcx, pcx), (f"http://127.0.0.1:{port}/clip.mp4", clip)]:
            with self.subTest(str(source)):
                probe = json.loads(subprocess.run(
                    ["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_streams", "-show_format", "-of", "json",
                     str(path)], check=True, capture_output=True, text=True).stdout)
                stream = probe["streams"][0]
                rows = {row["name"]: row for row in self.lists(SETTINGS, f"--source={source}", "--list-settings")}
                self.assertTrue(all(row["access"] == "ro" for row in rows.values()))
                self.assertEqual(rows["size"]["value"], f"{stream['width']}x{stream['height']}")
                self.assertEqual(rows["pixel_format"]["value"], stream["pix_fmt"])
                self.assertEqual(rows["codec"]["value"], stream["codec_name"])
                if path == clip:
                    self.assertEqual(rows["rate"]["value"], "30")
                    self.assertAlmostEqual(float(rows["duration"]["value"]), float(probe["format"]["duration"]),
                                           places=3)
                else:
                    self.assertNotIn("rate", rows, "a single picture has no rate of its own")
                if source == path:
                    self.assertEqual(rows["pictures"]["value"], stream.get("nb_frames", "1"))

    def test_the_chart_and_a_folder_are_listed_as_the_card_plays_them(self):
        folder = self.root / "shots"
        folder.mkdir()
        for n in range(3):
            self.make(f"shots/s{n}.png", "-f", "lavfi", "-i", "testsrc=size=32x32", "-frames:v", "1")
        (folder / ".hidden").write_text("not a picture")
        cases = [(["--source=test"], {"size": "512x256", "pixel_format": "gray", "rate": "25"}),
                 (["--source=test", "--timing=ntsc"], {"size": "512x256", "pixel_format": "gray", "rate": "29.97"}),
                 (["--source=test", "--timing=instant"], {"size": "512x256", "pixel_format": "gray", "rate": ""}),
                 ([f"--source={folder}"], {"pictures": "3", "rate": "25"})]
        for args, facts in cases:
            with self.subTest(args):
                rows = self.lists(SETTINGS, *args, "--list-settings")
                self.assertEqual({row["name"]: row["value"] for row in rows}, facts)

    def test_the_test_devices_controls_and_formats(self):
        for fourcc, input_format, about in [("GREY", "gray", "GREY (GREY)"), ("YUYV", "yuyv422", "YUYV (YUYV)"),
                                            ("MJPG", "mjpeg", "MJPG (MJPG, compressed)")]:
            with self.subTest(fourcc):
                rows = self.lists(SETTINGS, f"--source=v4l2:{DEVICE}", "--list-settings",
                                  env=device_env(format=fourcc, size="640x480"))
                # The driver's class headings are no controls; a menu's gaps no choices.
                self.assertEqual([row["name"] for row in rows],
                                 ["brightness", "white_balance_automatic", "gain", "power_line_frequency", "sharpness",
                                  "auto_exposure", "exposure_time_absolute", "pixel_rate", "input_format"])
                by_name = {row["name"]: row for row in rows}
                self.assertEqual(by_name["input_format"],
                                 {"name": "input_format", "type": "format", "value": input_format, "minimum": None,
                                  "maximum": None, "step": None, "unit": "", "choices": ["640x480"], "access": "",
                                  "about": about})
                self.assertEqual(by_name["auto_exposure"]["choices"], ["Manual Mode", "Aperture Priority Mode"])
                self.assertEqual(by_name["auto_exposure"]["value"], "Aperture Priority Mode")
                self.assertEqual(by_name["sharpness"]["step"], 2)
                self.assertEqual(by_name["brightness"]["about"], "Brightness (default 0)")
                self.assertEqual((by_name["exposure_time_absolute"]["access"], by_name["pixel_rate"]["access"]),
                                 ("rw inactive", "ro"))

    def test_what_cannot_be_listed_is_refused_with_the_reason(self):
        env = dict(os.environ, **device_env())
        cases = [
            (f"v4l2:{DEVICE},gain=3", f"--list-settings shows v4l2:{DEVICE},gain=3 as it is: give it without its "
                                      "settings (they would change the source first)"),
            ("v4l2:", "cannot use the source v4l2:: v4l2: needs the device"),
            (str(self.root / "none.png"), f"cannot use the source {self.root / 'none.png'}: No such file or directory"),
            ("gopher://x", "gopher is not a kind of stream framegrab opens"),
        ]
        for source, reason in cases:
            with self.subTest(source):
                result = launcher.run(f"--source={source}", "--list-settings", status=1, text=True, env=env)
                self.assertEqual(result.stdout, "")
                self.assertEqual(result.stderr.count("\n"), 1, result.stderr)
                self.assertIn(reason, result.stderr)


if __name__ == "__main__":
    unittest.main()
