"""--pixels=source with Aravis's simulated GigE Vision camera: every pixel format it offers is
saved at the camera's own size and depth, pixel for pixel the frame Aravis's own Python
bindings deliver (a Bayer mosaic demosaiced by swscale, or kept raw), and read back so by
other people's readers (Pillow, ffmpeg).

The simulated camera numbers its frames from the same first one each time it starts, and
draws each from its number: a frame framegrab saved from a fresh camera is one of the
first frames Aravis reads from the same camera started afresh. Each camera runs in a
network namespace of the test's own (its port is fixed), and every look at it checks its
serial."""
import pathlib
import subprocess
import unittest

from PIL import Image

import launcher
from genicam_camera import ADDRESS, FakeCamera
from net_namespace import net_namespace
from tmux_driver import temp_dir

FRAMES = pathlib.Path(__file__).parent / "peers" / "aravis_frames.py"
# Small and quick; an odd size shows a row padded wrongly, and a Bayer mosaic is made of
# whole 2 x 2 cells. The frames Aravis reads must reach past every one framegrab saved.
ODD_SIZE, BAYER_SIZE = (99, 61), (100, 60)
RATE = 100
FIRST_FRAMES = 60


def size_of(pixel_format):
    return BAYER_SIZE if pixel_format.startswith("Bayer") else ODD_SIZE


def features(pixel_format):
    width, height = size_of(pixel_format)
    return [f"PixelFormat={pixel_format}", f"Width={width}", f"Height={height}", f"AcquisitionFrameRate={RATE}"]


def ffmpeg_raw(args, data=None):
    return subprocess.run(["ffmpeg", "-v", "error", *args, "-f", "rawvideo", "-"], input=data, capture_output=True,
                          check=True, timeout=60).stdout


def demosaiced(bayer):
    """A mosaic as swscale's demosaic turns it into RGB, the whole picture at once as
    framegrab converts it (the ffmpeg tool's filter threads would cut it into slices,
    whose edge rows swscale fills by copying instead of interpolating)."""
    width, height = BAYER_SIZE
    return lambda raw: ffmpeg_raw(["-f", "rawvideo", "-pix_fmt", bayer, "-s", f"{width}x{height}", "-i", "-",
                                   "-filter_threads", "1", "-pix_fmt", "rgb24"], raw)


def as_delivered(raw):
    return raw


# Each file as a reader gives its pixels back: Pillow for 8-bit grey (a PCX's grey palette
# too) and RGB, which it reads exactly; ffmpeg for 16 bits, as little-endian values.
def grey8_read(path):
    with Image.open(path) as im:
        return im.size, im.convert("L").tobytes()


def rgb_read(path):
    with Image.open(path) as im:
        return im.size, im.convert("RGB").tobytes()


def grey16_read(path):
    with Image.open(path) as im:
        size = im.size
    return size, ffmpeg_raw(["-i", str(path), "-pix_fmt", "gray16le"])


class CameraPixels(unittest.TestCase):
    def setUp(self):
        self.namespace = net_namespace(self)
        self.root = temp_dir(self, "framegrab-camera-pixels-")
        self.camera = FakeCamera(self, self.namespace)
        self.camera.start()
        self.delivered = {}

    def aravis_frames(self, pixel_format):
        """The first frames a fresh camera delivers in `pixel_format`, as Aravis reads them."""
        if pixel_format not in self.delivered:
            self.camera.restart()
            folder = temp_dir(self, "framegrab-aravis-")
            subprocess.run(self.namespace.command(["/usr/bin/python3", FRAMES, ADDRESS, self.camera.serial,
                                                   FIRST_FRAMES, folder, *features(pixel_format)]),
                           stdin=subprocess.DEVNULL, check=True, timeout=120)
            self.delivered[pixel_format] = [p.read_bytes() for p in folder.iterdir()]
            self.assertGreater(len(self.delivered[pixel_format]), FIRST_FRAMES // 2)
        return self.delivered[pixel_format]

    def capture(self, pixel_format, pattern, *options, count=2):
        """framegrab's frames from a fresh camera, saved with --pixels=source."""
        self.camera.restart()
        source = ",".join([f"genicam:{self.camera.id}", *features(pixel_format)])
        launcher.run(f"--source={source}", "--pixels=source", "-o", pattern, "-n", count, "-q", *options,
                     runner=self.namespace.command([]), cwd=self.root)
        return [self.root / (pattern % n) for n in range(1, count + 1)]

    def test_every_pixel_format_is_saved_as_aravis_delivers_it(self):
        cases = [
            # pixel format, files, options, the frame Aravis delivers as it should be saved, reader
            ("Mono8", "mono8_%d.pcx", [], as_delivered, grey8_read),
            ("Mono8", "mono8_%d.png", [], as_delivered, grey8_read),
            ("Mono16", "mono16_%d.png", [], as_delivered, grey16_read),
            ("Mono16", "mono16_%d.tif", [], as_delivered, grey16_read),
            ("Mono16", "mono16_%d.pgm", [], as_delivered, grey16_read),
            ("RGB8", "rgb8_%d.png", [], as_delivered, rgb_read),
            ("RGB8", "rgb8_%d.tif", [], as_delivered, rgb_read),
            ("RGB8", "rgb8_%d.ppm", [], as_delivered, rgb_read),
            ("BayerRG8", "rg_%d.png", [], demosaiced("bayer_rggb8"), rgb_read),
            ("BayerGR8", "gr_%d.tif", [], demosaiced("bayer_grbg8"), rgb_read),
            ("BayerGB8", "gb_%d.ppm", [], demosaiced("bayer_gbrg8"), rgb_read),
            ("BayerBG8", "bg_%d.png", [], demosaiced("bayer_bggr8"), rgb_read),
            ("BayerRG8", "rg_raw_%d.pgm", ["--bayer=raw"], as_delivered, grey8_read),
            ("BayerGB8", "gb_raw_%d.pcx", ["--bayer=raw"], as_delivered, grey8_read),
        ]
        for pixel_format, pattern, options, saved_as, read in cases:
            with self.subTest(pixel_format=pixel_format, file=pattern, options=options):
                files = self.capture(pixel_format, pattern, *options)
                expected = {saved_as(raw) for raw in self.aravis_frames(pixel_format)}
                pictures = []
                for path in files:
                    size, pixels = read(path)
                    self.assertEqual(size, size_of(pixel_format), path.name)
                    self.assertIn(pixels, expected, f"{path.name} is none of the first {FIRST_FRAMES} frames "
                                                    "Aravis delivers, converted alike")
                    pictures.append(pixels)
                self.assertEqual(len(set(pictures)), len(files), "each file is a camera frame of its own")

    def test_a_format_that_cannot_hold_the_cameras_pixels_is_refused_before_any_frame(self):
        cases = [
            ("Mono16", "x.pcx", "pcx files cannot hold 16-bit grey pictures (png, tiff or pgm can)"),
            ("RGB8", "x.pgm", "pgm files cannot hold RGB pictures (png, tiff or ppm can)"),
            ("BayerRG8", "x.pcx", "pcx files cannot hold RGB pictures (png, tiff or ppm can)"),
            ("Mono8", "x.ppm", "ppm files cannot hold 8-bit grey pictures (pcx, png, tiff or pgm can)"),
        ]
        for pixel_format, name, reason in cases:
            with self.subTest(pixel_format=pixel_format, file=name):
                source = ",".join([f"genicam:{self.camera.id}", *features(pixel_format)])
                result = launcher.run(f"--source={source}", "--pixels=source", "-o", name, status=1, text=True,
                                      runner=self.namespace.command([]), cwd=self.root)
                self.assertEqual(result.stderr, f"framegrab: {source}: {reason}; 0 frames saved\n")
                self.assertFalse((self.root / name).exists())


if __name__ == "__main__":
    unittest.main()
