"""The real binary in kitty (software OpenGL) on a virtual X display: auto-detection picks
kitty graphics and the preview on a screenshot is the framebuffer through the DAC.
Skipped, with the reason, only when the programs are missing."""
import unittest

from real_terminal_case import RealTerminal


class Kitty(RealTerminal):
    terminal = "kitty"

    def test_m_shows_the_framebuffer_as_kitty_graphics_and_a_key_brings_the_text_back(self):
        self.check_preview(b"\x1b_G")


if __name__ == "__main__":
    unittest.main()
