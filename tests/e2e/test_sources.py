"""--source through the real binary: pictures and videos made by ffmpeg and ImageMagick, each
frame that A saves compared with the same source converted by the ffmpeg command line;
sources that cannot be used refused before the screen is taken, named, with status 1."""
import os
import shutil
import signal
import subprocess
import time
import unittest

from PIL import Image

import launcher
from tmux_driver import Session, main_screen_shown, message_line, temp_dir

FRAME_BYTES = 512 * 256


def run(*command):
    subprocess.run(command, check=True, stdin=subprocess.DEVNULL, capture_output=True)


def converted(source, flags="area"):
    """Every picture of `source` as the card should hold it: grey, 512 x 256, area averaging
    when it shrinks, nearest neighbour when it grows."""
    raw = subprocess.run(["ffmpeg", "-v", "error", "-i", str(source), "-vf", f"scale=512:256:flags={flags}",
                          "-pix_fmt", "gray", "-f", "rawvideo", "-"],
                         check=True, stdin=subprocess.DEVNULL, capture_output=True).stdout
    return [raw[i:i + FRAME_BYTES] for i in range(0, len(raw), FRAME_BYTES)]


def largest_difference(a, b):
    return max(abs(x - y) for x, y in zip(a, b))


class Work(unittest.TestCase):
    def setUp(self):
        self.root = temp_dir(self, "framegrab-sources-")

    def make(self, name, *command):
        """Runs `command` with OUT standing for the new file's path; returns the path."""
        path = self.root / name
        path.parent.mkdir(parents=True, exist_ok=True)
        run(*[str(path) if part == "OUT" else part for part in command])
        return path


class SavedFrames(Work):
    def save_series(self, source, count, timing="instant"):
        """Starts framegrab on `source`, saves a series of `count` with A, returns the frames."""
        (self.root / "capture").mkdir()
        s = Session(self, "--preview=none", f"--timing={timing}", "--source", str(source), f"--drive=C:{self.root}")
        s.wait_for(main_screen_shown)
        s.keys("A")
        s.wait_for_text("Entrer le nombre d'images a enregistrer")
        s.type(str(count))
        s.keys("Enter")
        s.wait_for_text("Entrer les 3 premieres lettres")
        s.type("src")
        s.keys("Enter")
        s.wait_for_text(f"Enregistrement de {count} images dans C:/capture/ [y/n]?")
        s.keys("y")
        s.wait_for(lambda r: "terminée" in message_line(r), timeout=30, what="the completion message")
        s.keys("q", "y")
        s.wait_for_exit()
        frames = []
        for n in range(1, count + 1):
            with Image.open(self.root / "capture" / f"src{n:03d}.pcx") as im:
                self.assertEqual((im.mode, im.size), ("L", (512, 256)))
                frames.append(im.tobytes())
        return frames

    def assert_close(self, saved, expected, what):
        self.assertLessEqual(largest_difference(saved, expected), 1, what)

    def test_pictures_of_other_formats_are_the_card_picture(self):
        cases = [
            ("photo.png", "area", ["convert", "-size", "700x400", "-seed", "3", "plasma:", "OUT"]),
            ("photo.jpg", "area", ["convert", "-size", "900x300", "-seed", "4", "plasma:", "-quality", "90", "OUT"]),
            ("deep.pgm", "area", ["convert", "-size", "640x320", "gradient:white-black", "-depth", "16", "OUT"]),
            ("small.tiff", "neighbor", ["convert", "-size", "128x64", "-seed", "5", "plasma:", "OUT"]),
        ]
        for name, flags, command in cases:
            with self.subTest(name):
                source = self.make(name, *command)
                [expected] = converted(source, flags)
                [saved] = self.save_series(source, 1)
                self.assert_close(saved, expected, name)
                shutil.rmtree(self.root / "capture")

    def test_a_video_plays_one_picture_per_frame_and_loops(self):
        clip = self.make("clip.mp4", "ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc=size=640x480:rate=25",
                         "-frames:v", "5", "-c:v", "mpeg4", "-q:v", "2", "-pix_fmt", "yuv420p", "OUT")
        pictures = converted(clip)
        self.assertEqual(len(pictures), 5)
        saved = self.save_series(clip, 8)
        # The series starts at whichever picture the card was showing, then follows the video.
        start = min(range(5), key=lambda k: largest_difference(saved[0], pictures[k]))
        for n, frame in enumerate(saved):
            self.assert_close(frame, pictures[(start + n) % 5], f"saved frame {n + 1}")

    def test_a_video_at_pal_timing_gives_its_own_pictures(self):
        clip = self.make("clip.mkv", "ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc=size=640x480:rate=25",
                         "-frames:v", "50", "-c:v", "ffv1", "OUT")
        pictures = converted(clip)
        for n, frame in enumerate(self.save_series(clip, 3, timing="pal")):
            self.assertLessEqual(min(largest_difference(frame, p) for p in pictures), 1, f"saved frame {n + 1}")

    def test_a_folder_of_mixed_pictures_plays_in_name_order(self):
        folder = self.root / "folder"
        sources = [
            self.make("folder/1-first.png", "convert", "-size", "600x300", "-seed", "6", "plasma:", "OUT"),
            self.make("folder/2-second.jpg", "convert", "-size", "512x256", "gradient:black-white", "OUT"),
            self.make("folder/3-third.pgm", "convert", "-size", "1024x512", "-seed", "7", "plasma:", "-colorspace",
                      "gray", "-depth", "16", "OUT"),
        ]
        expected = [converted(path)[0] for path in sources]
        saved = self.save_series(folder, 4)
        start = min(range(3), key=lambda k: largest_difference(saved[0], expected[k]))
        for n, frame in enumerate(saved):
            self.assert_close(frame, expected[(start + n) % 3], f"saved frame {n + 1}")


def resident_kib(pid):
    try:
        with open(f"/proc/{pid}/status") as status:
            return next((int(line.split()[1]) for line in status if line.startswith("VmRSS:")), 0)
    except OSError:
        return 0


class Refused(Work):
    def refusal(self, source):
        """framegrab's stderr on `source`, which it must refuse at start. One that grows past
        1 GiB or runs past 60 s is stopped there, so that it cannot take the machine down."""
        process = launcher.Run(self, f"--source={source}", stdout=subprocess.PIPE, text=True)
        deadline = time.monotonic() + 60
        while process.poll() is None:
            if resident_kib(process.pid) > 1 << 20 or time.monotonic() > deadline:
                process.kill()
                process.finish(status=-signal.SIGKILL)
                self.fail(f"{source}: still running after 60 s, or grown past 1 GiB")
            time.sleep(0.05)
        _, stderr = process.finish(status=1)
        self.assertEqual(stderr.count("\n"), 1, stderr)
        self.assertNotIn("terminal", stderr, "refused before the terminal is looked at")
        return stderr

    def test_an_unknown_kind_of_source_is_refused_naming_the_kinds_but_a_path_with_a_colon_opens(self):
        self.assertIn('cannot use the source gstreamer:x: unknown source kind "gstreamer" (the kinds are test, '
                      'a file, a folder, genicam, v4l2:, a V4L2 device, rtsp://, http://',
                      self.refusal("gstreamer:x"))
        (self.root / "gst:x.pgm").write_bytes(b"P5\n512 256\n255\n" + bytes(range(256)) * 512)
        done = launcher.run("--source=gst:x.pgm", "-o", "out.pgm", "-q", cwd=self.root, text=True, timeout=60)
        self.assertEqual(done.stderr, "")
        self.assertEqual((self.root / "out.pgm").read_bytes(), (self.root / "gst:x.pgm").read_bytes())

    def test_a_fifo_is_refused_without_waiting_for_a_writer(self):
        fifo = self.root / "camera"
        os.mkfifo(fifo)
        self.assertIn(f"{fifo}: not a regular file or a folder", self.refusal(fifo))

    def test_lists_of_other_files_are_refused_at_start(self):
        os.mkfifo(self.root / "fifo.ts")
        os.symlink("/dev/zero", self.root / "zero.ts")
        segment = "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\n"
        cases = [
            ("self.m3u8", "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\nself.m3u8\n", "hls"),
            ("fifo.m3u8", segment + "fifo.ts\n#EXT-X-ENDLIST\n", "hls"),
            ("zero.m3u8", segment + "zero.ts\n#EXT-X-ENDLIST\n", "hls"),
            ("self.ffconcat", "ffconcat version 1.0\nfile self.ffconcat\n", "concat"),
        ]
        for name, text, demuxer in cases:
            with self.subTest(name):
                (self.root / name).write_text(text)
                self.assertIn(f"{self.root / name}: a list of other files to read ({demuxer}), "
                              "not a picture or a video", self.refusal(self.root / name))

    def test_a_damaged_file_is_named_with_the_librarys_reason(self):
        bad = self.root / "broken.jpg"
        bad.write_bytes(b"\xff\xd8\xff\xe0 this is not really a JPEG")
        self.assertIn(f"{bad}: ", self.refusal(bad))

    def test_a_folder_with_a_file_that_is_no_picture_names_it(self):
        self.make("folder/a.png", "convert", "-size", "64x32", "xc:gray", "OUT")
        (self.root / "folder" / "b-notes.txt").write_text("shot list")
        self.assertIn(f"{self.root / 'folder' / 'b-notes.txt'}: ", self.refusal(self.root / "folder"))

    def test_a_picture_over_64_megapixels_is_refused_by_name(self):
        # JPEG is decoded at a fraction of its size: the limit still holds for its own size.
        for name in ("huge.png", "huge.jpg"):
            with self.subTest(name):
                huge = self.make(name, "ffmpeg", "-v", "error", "-f", "lavfi", "-i", "color=black:size=8200x8200",
                                 "-frames:v", "1", "-pix_fmt", "gray", "OUT")
                self.assertIn(f"{huge}: the picture is 8200 x 8200, larger than 64 Mpixels", self.refusal(huge))


if __name__ == "__main__":
    unittest.main()
