"""Our PCX files opened by other people's decoders, and theirs by ours."""
import os
import pathlib
import shutil
import subprocess
import tempfile
import unittest

from PIL import Image

PCX_WRITE = os.environ["PCX_WRITE"]
WIDTH, HEIGHT = 512, 256


def test_frame():
    """All 256 levels, runs longer than 63, lone and repeated values of 0xC0 and above."""
    pixels = bytearray()
    for y in range(HEIGHT):
        for x in range(WIDTH):
            if y % 4 == 0:
                v = x // 2  # every level, in pairs
            elif y % 4 == 1:
                v = 0xFF if y < 128 else 0x10  # one run across the whole row
            elif y % 4 == 2:
                v = (x * 7 + y) & 0xFF  # no two neighbours alike
            else:
                v = 0xC0 + (x // 100) if x < 300 else (255 - x // 3)
            pixels.append(v)
    return bytes(pixels)


def write_pgm(path, pixels):
    path.write_bytes(b"P5\n%d %d\n255\n" % (WIDTH, HEIGHT) + pixels)


def read_pnm(data):
    """The pixel bytes of a binary PGM (P5) or PPM (P6)."""
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos)
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    return fields[0], int(fields[1]), int(fields[2]), data[pos + 1:]


def encode_test_frame(cls):
    """Gives the test class a folder, the test frame, and our PCX file of it."""
    cls.dir = pathlib.Path(tempfile.mkdtemp(prefix="framegrab-interop-"))
    cls.addClassCleanup(shutil.rmtree, cls.dir, True)
    cls.pixels = test_frame()
    write_pgm(cls.dir / "frame.pgm", cls.pixels)
    cls.pcx = cls.dir / "ours.pcx"
    subprocess.run([PCX_WRITE, "encode", str(cls.dir / "frame.pgm"), str(cls.pcx)], check=True)
    cls.ours = cls.pcx.read_bytes()


class OurFileInOtherDecoders(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        encode_test_frame(cls)

    def test_frame_really_has_what_it_claims(self):
        self.assertEqual(set(self.pixels), set(range(256)))

    def test_pillow_decodes_it_as_grey_pixel_for_pixel(self):
        with Image.open(self.pcx) as im:
            self.assertEqual(im.mode, "L")
            self.assertEqual(im.size, (WIDTH, HEIGHT))
            self.assertEqual(im.tobytes(), self.pixels)

    def test_imagemagick_decodes_it_pixel_for_pixel(self):
        out = subprocess.run(["convert", str(self.pcx), "-depth", "8", "pgm:-"], check=True, capture_output=True).stdout
        magic, w, h, data = read_pnm(out)
        self.assertEqual((magic, w, h), (b"P5", WIDTH, HEIGHT))
        self.assertEqual(data, self.pixels)

    def test_netpbm_decodes_it_pixel_for_pixel(self):
        out = subprocess.run(["pcxtoppm", str(self.pcx)], check=True, capture_output=True).stdout
        magic, w, h, data = read_pnm(out)
        self.assertEqual((magic, w, h), (b"P6", WIDTH, HEIGHT))
        for channel in range(3):
            self.assertEqual(data[channel::3], self.pixels, f"channel {channel}")

    def test_ffmpeg_decodes_it_pixel_for_pixel(self):
        out = subprocess.run(["ffmpeg", "-v", "error", "-i", str(self.pcx), "-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
                             check=True, capture_output=True).stdout
        self.assertEqual(len(out), WIDTH * HEIGHT * 3)
        for channel in range(3):
            self.assertEqual(out[channel::3], self.pixels, f"channel {channel}")

    def test_file_calls_it_8_bit_grayscale(self):
        out = subprocess.run(["file", "-b", str(self.pcx)], check=True, capture_output=True, text=True).stdout
        self.assertIn("8-bit grayscale", out)
        self.assertIn("RLE compressed", out)


class SameImageDataAsOtherEncoders(unittest.TestCase):
    """From byte 128 on, our file is what Pillow and ffmpeg write for the same frame."""

    @classmethod
    def setUpClass(cls):
        encode_test_frame(cls)

    def test_pillow_writes_the_same_data(self):
        Image.frombytes("L", (WIDTH, HEIGHT), self.pixels).save(self.dir / "pillow.pcx")
        self.assertEqual((self.dir / "pillow.pcx").read_bytes()[128:], self.ours[128:])

    def test_ffmpeg_writes_the_same_data(self):
        (self.dir / "frame.raw").write_bytes(self.pixels)
        subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "gray", "-s", f"{WIDTH}x{HEIGHT}",
                        "-i", str(self.dir / "frame.raw"), "-c:v", "pcx", str(self.dir / "ffmpeg.pcx")], check=True)
        self.assertEqual((self.dir / "ffmpeg.pcx").read_bytes()[128:], self.ours[128:])

    def test_our_reader_reads_what_pillow_and_ffmpeg_write(self):
        Image.frombytes("L", (WIDTH, HEIGHT), self.pixels).save(self.dir / "pillow2.pcx")
        # An odd size in ffmpeg: bytes per line are padded to even.
        odd = bytes((x * 3 + y) & 0xFF for y in range(5) for x in range(7))
        (self.dir / "odd.raw").write_bytes(odd)
        subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "gray", "-s", "7x5",
                        "-i", str(self.dir / "odd.raw"), "-c:v", "pcx", str(self.dir / "odd.pcx")], check=True)
        for name, expected, size in (("pillow2.pcx", self.pixels, (WIDTH, HEIGHT)), ("odd.pcx", odd, (7, 5))):
            with self.subTest(file=name):
                out = self.dir / (name + ".pgm")
                subprocess.run([PCX_WRITE, "decode", str(self.dir / name), str(out)], check=True)
                magic, w, h, data = read_pnm(out.read_bytes())
                self.assertEqual((w, h), size)
                self.assertEqual(data, expected)


if __name__ == "__main__":
    unittest.main()
