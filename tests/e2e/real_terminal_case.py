"""What the tests in real terminal emulators share: a source picture whose preview is
easy to recognise on a screenshot, the check that a screenshot holds it, and a test case
that starts framegrab in the terminal on a display of its own."""
import unittest

from PIL import Image

from tmux_driver import temp_dir
from x_display import TerminalWindow, XDisplay, keep_screenshot, missing_programs, picture_box

WIDTH, HEIGHT = 512, 256
# Eight blocks of distinct greys, none dark enough to pass for the background.
LEVELS = [64, 200, 96, 248, 128, 80, 232, 160]


def block_picture():
    rows = []
    for y in range(HEIGHT):
        row = bytearray()
        for x in range(WIDTH):
            row.append(LEVELS[(y // 128) * 4 + x // 128])
        rows.append(bytes(row))
    return b"".join(rows)


def expected_preview():
    """The framebuffer's frame area (every other pixel and line of the frame, 64 levels)
    through the preview's grey DAC, as the monitor would show it."""
    frame = block_picture()
    image = Image.new("L", (256, 128))
    image.putdata([((frame[2 * r * WIDTH + 2 * c] // 4) * 255 + 31) // 63 for r in range(128) for c in range(256)])
    return image


def matches_framebuffer(image):
    """Whether the screenshot holds the preview: its lit region, brought to 256 x 128,
    is the expected picture within a few levels nearly everywhere (edges may blur)."""
    box = picture_box(image)
    if box is None:
        return False
    left, top, right, bottom = box
    if right - left < 128 or bottom - top < 64:
        return False
    shown = image.crop(box).convert("L").resize((256, 128), Image.BILINEAR)
    expected = expected_preview()
    close = sum(abs(a - b) <= 12 for a, b in zip(shown.getdata(), expected.getdata()))
    return close >= 0.9 * 256 * 128


class RealTerminal(unittest.TestCase):
    terminal = None

    def setUp(self):
        missing = missing_programs(self.terminal)
        if missing:
            self.skipTest(f"not installed: {', '.join(missing)}")
        self.root = temp_dir(self, "framegrab-xroot-")
        (self.root / "capture").mkdir()
        source = self.root / "source.pgm"
        source.write_bytes(b"P5\n512 256\n255\n" + block_picture())
        self.display = XDisplay()
        self.addCleanup(self.display.close)
        self.window = TerminalWindow(self, self.display, self.terminal, "--timing=instant", f"--source={source}",
                                     f"--drive=C:{self.root}")
        self.window.wait_for_output("Commande :")

    def check_preview(self, introducer):
        before = self.window.mark()
        self.window.keys("m")
        image = self.window.wait_for_screen(matches_framebuffer, what="the preview picture")
        keep_screenshot(image, f"{self.terminal}-preview")
        self.window.wait_for_output(introducer, since=before)  # the form auto-detection should pick
        after_picture = self.window.mark()
        self.window.keys("x")
        self.window.wait_for_output("Visualisation terminée.", since=after_picture)
        self.window.wait_for_output("Commande :", since=after_picture)
        image = self.window.wait_for_screen(lambda im: not matches_framebuffer(im), what="the picture to go")
        keep_screenshot(image, f"{self.terminal}-after-key")
        self.window.keys("q", "y")
        self.window.wait_for_exit()
