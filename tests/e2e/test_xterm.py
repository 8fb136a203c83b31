"""The real binary in xterm as a VT340 on a virtual X display: auto-detection picks sixel,
the preview on a screenshot is the framebuffer through the DAC, and PC keys typed with
xdotool give what a PC gives. Skipped, with the reason, only when the programs are missing."""
import os
import signal
import subprocess
import unittest

from real_terminal_case import RealTerminal
from test_spine import in_system_call
from tmux_driver import wait_until


class XtermAsVt340(RealTerminal):
    terminal = "xterm"

    def test_m_shows_the_framebuffer_as_sixel_and_a_key_brings_the_text_back(self):
        self.check_preview(b"\x1bP")

    def test_pc_keys_typed_at_xterm(self):
        # Alt-a is 0, 30 on a PC: nothing at the main screen, so Shift-F2 (0, 85: U) that
        # follows reaches the main screen and asks for the prefix, typed on the keypad.
        self.window.keys("alt+a", "shift+F2")
        self.window.wait_for_output("Entrer les 3 premieres lettres")
        self.window.keys("KP_1", "KP_2", "KP_3", "KP_Enter")
        self.window.wait_for_output("terminée.")
        self.assertEqual(sorted(p.name for p in (self.root / "capture").iterdir()), ["123001.pcx"])
        self.assertNotIn(b"Entrer le nombre", self.window.output(), "Alt-a ran A")
        self.window.keys("q", "y")
        self.window.wait_for_exit()

    def test_a_stop_signal_gives_the_terminal_its_title_back(self):
        # At exactly 25 rows the caption takes the title; the way out must return it.
        window = self.window.window()
        wait_until(lambda: self.display.title(window).startswith("carte simulée"), "the caption in the title", 30)
        os.kill(self.window.pid(), signal.SIGTERM)
        self.window.wait_for_exit(status=128 + signal.SIGTERM)
        # xterm brings its own title back on leaving the alternate screen; other terminals
        # do not, so what counts is that the pushed title was popped.
        received = self.window.output()
        self.assertGreater(received.rfind(b"\x1b[23;2t"), received.rfind(b"\x1b[22;2t"), "the title was not popped")
        self.display.wait_for_title(window, self.window.title)

    def test_ctrl_s_during_b_then_a_signal_hands_everything_back_once(self):
        window = self.window.window()
        wait_until(lambda: self.display.title(window).startswith("carte simulée"), "the caption in the title", 30)
        pid = self.window.pid()
        self.window.keys("b")
        self.window.wait_for_output(b"\x1bP")  # B's sixel frames are coming
        # The run turns the tty's flow control off; another program may turn it on again,
        # and then Ctrl-S holds the output.
        subprocess.run(["stty", "-F", os.readlink(f"/proc/{pid}/fd/0"), "ixon"], check=True)
        self.window.keys("ctrl+s")
        wait_until(lambda: in_system_call(pid, 1), "a frame's write to block under Ctrl-S")  # 1: write
        os.kill(pid, signal.SIGTERM)
        self.window.wait_for_exit(status=128 + signal.SIGTERM)
        # After the last frame's bytes: the main screen, the cursor, the title, each once.
        received = self.window.output()
        after_frames = received[received.rfind(b"\x1bP"):]
        for reset in (b"\x1b[?1049l", b"\x1b[?25h", b"\x1b[23;2t"):
            self.assertEqual(after_frames.count(reset), 1, reset)
        self.assertEqual(received.count(b"\x1b[23;2t"), 1, "the title is popped once")
        self.display.wait_for_title(window, self.window.title)


if __name__ == "__main__":
    unittest.main()
