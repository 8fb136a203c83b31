"""M and B through the real binary in tmux, and the sixel picture decoded by ImageMagick."""
import io
import os
import re
import subprocess
import tempfile
import time
import unittest

from PIL import Image

from tmux_driver import Session, main_screen_shown, message_line

PREVIEW_RENDER = os.environ["PREVIEW_RENDER"]


class SingleAndContinuous(unittest.TestCase):
    def start(self, *args):
        s = Session(self, *args)
        s.wait_for(main_screen_shown)
        return s

    def test_m_shows_a_picture_in_blocks_until_a_key(self):
        s = self.start("--preview=blocks")
        s.keys("m")
        rows = s.wait_for(lambda r: not main_screen_shown(r) and sum("▀" in row or "▄" in row for row in r) > 10,
                          what="the picture in block characters")
        self.assertFalse(any("Commande" in row for row in rows))
        s.keys("x")
        rows = s.wait_for(main_screen_shown)
        self.assertEqual(message_line(rows), "Visualisation terminée.")

    def test_b_shows_frames_until_a_key_and_counts_them(self):
        s = self.start("--preview=blocks", "--timing=instant")
        s.keys("b")
        first = s.wait_for(lambda r: not main_screen_shown(r), what="the picture")
        # The chart moves: a different picture is a later frame, so more than one was shown.
        s.wait_for(lambda r: not main_screen_shown(r) and r != first, what="a second frame")
        s.keys("x")
        rows = s.wait_for(lambda r: "images terminée." in message_line(r), what="the completion message")
        count = int(re.match(r"Visualisation de (\d+) images terminée\.$", message_line(rows)).group(1))
        self.assertGreater(count, 1)

    def test_b_counts_in_16_bits_and_the_message_shows_the_counter(self):
        # More than 32767 frames: the counter wraps, and the completion message and a
        # series' proposed count (the same setting) show one value.
        s = Session(self, "--preview=none", "--timing=instant", height=26)
        s.wait_for(main_screen_shown)
        s.keys("b")
        rate = re.compile(r" · (\d+),(\d) images/s$")
        # Each new rate below the screen is measured over a tenth of a second at least:
        # counting a tenth of a second of frames for each one seen stays below the frames
        # shown, whatever the machine's load.
        shown, caption = 0.0, None
        deadline = time.monotonic() + 240  # the file's other tests need a few of ctest's 300 s
        while shown < 40000:  # a safe margin past 32767
            self.assertLess(time.monotonic(), deadline, f"B showed only some {shown:.0f} frames in 240 s")
            row = s.tmux("capture-pane", "-p", "-t", "main").stdout.split("\n")[25].rstrip()
            found = rate.search(row)
            if found and row != caption:
                shown += float(f"{found.group(1)}.{found.group(2)}") * 0.1
            caption = row
            time.sleep(0.05)
        s.keys("x")
        rows = s.wait_for(lambda r: "images terminée." in message_line(r), what="the completion message")
        count = int(re.match(r"Visualisation de (-?\d+) images terminée\.$", message_line(rows)).group(1))
        self.assertGreaterEqual(count, -32768)
        self.assertLessEqual(count, 32767)
        s.keys("a")
        s.wait_for_text("Entrer le nombre d'images")
        s.keys("C-d")  # no number (and no prefix): the count stays the counter's
        rows = s.wait_for(lambda r: message_line(r).startswith("Enregistrement de "), what="the series question")
        self.assertTrue(message_line(rows).startswith(f"Enregistrement de {count} images dans C:/capture/ [y/n]?"),
                        message_line(rows))

    def test_b_on_pal_timing_without_a_picture(self):
        s = self.start("--preview=none")
        s.keys("B")
        s.wait_for(lambda r: r[0] == "", what="the text screen to go")
        s.keys("q")  # stops B, then asks to quit
        s.wait_for_text("Désirez vous quitter")


class SixelPicture(unittest.TestCase):
    def test_the_sixel_picture_is_the_framebuffer_through_the_palette(self):
        frame = bytes(((x ^ y) * 7) & 0xFF for y in range(256) for x in range(512))
        # 40 x 10 cells of 8 x 20 pixels: exactly mode 13h's 320 x 200.
        sixel = subprocess.run([PREVIEW_RENDER, "sixel", "40", "10", "8", "20"], input=frame, check=True,
                               capture_output=True).stdout
        self.assertTrue(sixel.startswith(b"\x1bP") and sixel.endswith(b"\x1b\\"))
        with tempfile.NamedTemporaryFile(suffix=".six") as f:
            f.write(sixel)
            f.flush()
            # ImageMagick 6 reads sixel into a palette image; going through PNG keeps its colours.
            png = subprocess.run(["convert", f"sixel:{f.name}", "png:-"], check=True, capture_output=True).stdout
        image = Image.open(io.BytesIO(png)).convert("RGB")
        self.assertEqual(image.size, (320, 200))
        framebuffer = bytearray(320 * 200)
        for r in range(64):
            for c in range(256):
                framebuffer[(r + 41) * 320 + c + 36] = frame[2 * r * 512 + 2 * c] // 4
                framebuffer[(r + 105) * 320 + c + 36] = frame[65536 + 2 * r * 512 + 2 * c] // 4
        decoded = image.tobytes()
        worst = 0
        for i, level in enumerate(framebuffer):
            grey = (level * 255 + 31) // 63
            for k in range(3):
                worst = max(worst, abs(decoded[3 * i + k] - grey))
        # Sixel gives colours in whole percents: 255 / 100 / 2 rounds by at most 1.3.
        self.assertLessEqual(worst, 1)


if __name__ == "__main__":
    unittest.main()
