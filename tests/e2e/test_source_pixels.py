"""--pixels=source with files, folders and videos: each frame is saved at the picture's own
size and depth (16-bit grey with its values, RGB with its colours), by -o and by U and A,
as other people's readers (Pillow, ffmpeg) read them back; the records say what each
saved picture is."""
import csv
import subprocess
import unittest

from PIL import Image

import launcher
from live_probe import save_series, show_and_save_one
from tmux_driver import Session, main_screen_shown, temp_dir


def ffmpeg_raw(path, pix_fmt):
    """ffmpeg's reading of a picture, the whole picture converted at once."""
    return subprocess.run(["ffmpeg", "-v", "error", "-nostdin", "-i", str(path), "-filter_threads", "1",
                           "-f", "rawvideo", "-pix_fmt", pix_fmt, "-"], capture_output=True, check=True,
                          timeout=60).stdout


def grey16_picture(path, width, height):
    """Every 16-bit value's two bytes differ from one pixel to the next."""
    values = [(x * 977 + y * 131 + 1) % 65536 for y in range(height) for x in range(width)]
    Image.frombytes("I;16", (width, height), b"".join(v.to_bytes(2, "little") for v in values)).save(path)


def rgb_picture(path, width, height):
    pixels = bytes(c for y in range(height) for x in range(width) for c in (x * 7 % 256, y * 11 % 256, (x ^ y) % 256))
    Image.frombytes("RGB", (width, height), pixels).save(path)


class SourcePixels(unittest.TestCase):
    def setUp(self):
        self.root = temp_dir(self, "framegrab-source-pixels-")

    def run_fg(self, *args, status=0):
        return launcher.run(*args, status=status, cwd=self.root)

    def test_a_picture_is_saved_at_its_own_size_and_depth_in_each_format_that_holds_it(self):
        grey16_picture(self.root / "deep.png", 301, 199)
        rgb_picture(self.root / "colour.png", 123, 45)
        Image.open(self.root / "colour.png").save(self.root / "colour.jpg", quality=95)
        cases = [
            # source, saved as, Pillow's mode, how to read the values, whether they are exact
            ("deep.png", "deep_out.png", {"I", "I;16"}, "gray16le", True),
            ("deep.png", "deep_out.tif", {"I;16"}, "gray16le", True),
            ("deep.png", "deep_out.pgm", {"I", "I;16", "I;16B"}, "gray16le", True),
            ("colour.png", "colour_out.png", {"RGB"}, "rgb24", True),
            ("colour.png", "colour_out.tif", {"RGB"}, "rgb24", True),
            ("colour.png", "colour_out.ppm", {"RGB"}, "rgb24", True),
            # A JPEG's own pixels are YUV: turned into RGB as ffmpeg turns them, give or take
            # the rounding of its chroma's upsampling.
            ("colour.jpg", "jpeg_out.png", {"RGB"}, "rgb24", False),
        ]
        for source, saved, modes, pix_fmt, exact in cases:
            with self.subTest(source=source, saved=saved):
                self.run_fg(f"--source={self.root / source}", "--pixels=source", "-o", saved, "-q")
                with Image.open(self.root / source) as original, Image.open(self.root / saved) as copy:
                    self.assertEqual(copy.size, original.size)
                    self.assertIn(copy.mode, modes)
                ours, theirs = ffmpeg_raw(self.root / saved, pix_fmt), ffmpeg_raw(self.root / source, pix_fmt)
                if exact:
                    self.assertEqual(ours, theirs, "the values, exactly")
                else:
                    self.assertEqual(len(ours), len(theirs))
                    self.assertLessEqual(max(abs(a - b) for a, b in zip(ours, theirs)), 3)

    def test_a_folder_saves_each_picture_at_its_own_shape_and_the_records_say_which(self):
        folder = self.root / "pictures"
        folder.mkdir()
        Image.frombytes("L", (64, 48), bytes(range(256)) * 12).save(folder / "a1.png")
        grey16_picture(folder / "a2.png", 32, 16)
        rgb_picture(folder / "a10.png", 20, 10)
        self.run_fg(f"--source={folder}", "--pixels=source", "--timing=instant", "-o", "f%d.tif", "-n", 4,
                    "--metadata=run.csv", "-q")
        expected = [((64, 48), "L", "grey8"), ((32, 16), "I;16", "grey16"), ((20, 10), "RGB", "rgb24"),
                    ((64, 48), "L", "grey8")]
        with open(self.root / "run.csv", newline="") as f:
            records = list(csv.DictReader(f))
        self.assertEqual(len(records), 4)
        for n, ((size, mode, layout), record) in enumerate(zip(expected, records), 1):
            with Image.open(self.root / f"f{n}.tif") as im:
                self.assertEqual((im.size, im.mode), (size, mode), f"f{n}.tif")
            self.assertEqual((record["file"], record["width"], record["height"], record["layout"]),
                             (f"f{n}.tif", str(size[0]), str(size[1]), layout))
        # The formats a folder's pictures need are known once it is open.
        refused = self.run_fg(f"--source={folder}", "--pixels=source", "-o", "g%d.pgm", "-n", 4, status=1)
        self.assertEqual(refused.stderr.decode(), f"framegrab: {folder}: pgm files cannot hold RGB pictures "
                                                  "(png, tiff or ppm can); 0 frames saved\n")
        self.assertFalse((self.root / "g1.pgm").exists())

    def test_a_video_and_standard_output_give_their_own_pictures_and_the_chart_the_cards_frame(self):
        subprocess.run(["ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc=size=96x64:rate=25", "-frames:v", "6",
                        "-pix_fmt", "bgr0", "-c:v", "ffv1", str(self.root / "clip.mkv")], check=True, timeout=60)
        self.run_fg("--source=clip.mkv", "--pixels=source", "--timing=instant", "-o", "v%d.png", "-n", 3, "-q")
        decoded = ffmpeg_raw(self.root / "clip.mkv", "rgb24")
        frames = [decoded[k:k + 96 * 64 * 3] for k in range(0, len(decoded), 96 * 64 * 3)]
        for n in range(1, 4):
            with Image.open(self.root / f"v{n}.png") as im:
                self.assertEqual((im.size, im.mode), ((96, 64), "RGB"))
                self.assertIn(im.tobytes(), frames, f"v{n}.png is one of the video's own pictures")

        grey16_picture(self.root / "deep.png", 40, 30)
        out = self.run_fg("--source=deep.png", "--pixels=source", "-o", "-", "--format=png").stdout
        (self.root / "piped.png").write_bytes(out)
        self.assertEqual(ffmpeg_raw(self.root / "piped.png", "gray16le"),
                         ffmpeg_raw(self.root / "deep.png", "gray16le"))

        for pixels in ("card", "source"):
            self.run_fg("--source=test", f"--pixels={pixels}", "--timing=instant", "-o", f"chart_{pixels}.png", "-q")
        with Image.open(self.root / "chart_card.png") as card, Image.open(self.root / "chart_source.png") as own:
            self.assertEqual((own.size, own.mode), ((512, 256), "L"))
            self.assertEqual(own.tobytes(), card.tobytes(), "the chart's own picture is the card's frame")

    def test_u_and_a_save_the_sources_own_pictures(self):
        (self.root / "capture").mkdir()
        grey16_picture(self.root / "deep.png", 70, 50)
        s = Session(self, "--preview=none", f"--source={self.root / 'deep.png'}", "--pixels=source", "--format=tiff",
                    f"--drive=C:{self.root}")
        s.wait_for(main_screen_shown, timeout=30)
        show_and_save_one(s, "one")
        self.assertIn("terminée", save_series(s, 2, "ser"))
        s.keys("q", "y")
        s.wait_for_exit(timeout=20)
        values = ffmpeg_raw(self.root / "deep.png", "gray16le")
        for name in ("one001.tif", "ser001.tif", "ser002.tif"):
            with Image.open(self.root / "capture" / name) as im:
                self.assertEqual((im.size, im.mode), ((70, 50), "I;16"), name)
            self.assertEqual(ffmpeg_raw(self.root / "capture" / name, "gray16le"), values, name)


if __name__ == "__main__":
    unittest.main()
