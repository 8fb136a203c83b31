"""The control monitor and the preview window, through the real binary in tmux with its
windows on an Xvfb server of the test's own."""
import os
import re
import unittest

from PIL import Image

import launcher
from tmux_driver import Session, main_screen_shown, message_line, temp_dir, wait_until
from x_display import XDisplay

X_CLOSE_WINDOW = os.environ["X_CLOSE_WINDOW"]
LIVE = "framegrab — moniteur de contrôle — live"
FROZEN = "framegrab — moniteur de contrôle — figée"
PREVIEW = "framegrab — visualisation — une touche pour terminer"
FREEZE = "Image figée  :  G = retour en mode normal."


class WindowTest(unittest.TestCase):
    def setUp(self):
        self.x = XDisplay(1280, 1024)
        self.addCleanup(self.x.close)

    def start(self, *args):
        s = Session(self, *args, env={"DISPLAY": self.x.name}, unset=("WAYLAND_DISPLAY",))
        s.wait_for(main_screen_shown)
        return s

    def moving(self, window):
        """Waits for the monitor to show two different pictures in turn."""
        first = self.x.screenshot(window).tobytes()
        wait_until(lambda: self.x.screenshot(window).tobytes() != first, "the monitor's picture to move")


class ControlMonitor(WindowTest):
    def test_live_frozen_by_g_and_live_again(self):
        s = self.start("--preview=none", "--monitor=window")
        window = self.x.window_named(LIVE)
        self.assertEqual(self.x.screenshot(window).size, (640, 480))
        self.moving(window)

        s.keys("g")
        s.wait_for(lambda r: message_line(r) == FREEZE, what="the freeze message")
        self.x.wait_for_title(window, FROZEN)
        held = self.x.screenshot(window)
        # A monitor whose window changes size draws its picture again: frozen, that is the
        # same picture, however far the live signal has moved on since.
        self.x.run("xdotool", "windowsize", window, "800", "600")
        wait_until(lambda: self.x.screenshot(window).size == (800, 600), "the monitor at 800 x 600")
        self.x.run("xdotool", "windowsize", window, "640", "480")
        wait_until(lambda: self.x.screenshot(window).tobytes() == held.tobytes(),
                   "the monitor drawn again at 640 x 480 with the frozen picture")
        # 4:3 inside 640 x 480 fills the window: no black bars, the chart's grey ramp across.
        self.assertNotEqual(held.getpixel((639, 5)), (0, 0, 0))

        s.keys("g")
        s.wait_for(lambda r: message_line(r) == "Mode normal", what="Mode normal")
        self.x.wait_for_title(window, LIVE)
        self.moving(window)

    def close_the_monitor_then_freeze(self):
        s = self.start("--preview=none", "--monitor=window")
        window = self.x.window_named(LIVE)
        self.x.run(X_CLOSE_WINDOW, window)
        wait_until(lambda: not self.x.visible(window), "the monitor to close")
        s.keys("g")
        s.wait_for(lambda r: message_line(r) == FREEZE, what="the freeze message")
        return s, window

    def test_g_brings_a_closed_monitor_back(self):
        _, window = self.close_the_monitor_then_freeze()
        wait_until(lambda: self.x.visible(window), "the monitor to come back")
        self.x.wait_for_title(window, FROZEN)
        self.x.run(X_CLOSE_WINDOW, window)  # and it closes again as before
        wait_until(lambda: not self.x.visible(window), "the monitor to close again")

    def test_the_first_title_is_utf8_for_the_window_manager(self):
        self.start("--preview=none", "--monitor=window")
        window = self.x.window_named(LIVE)
        self.assertEqual(self.x.text_property(window, "_NET_WM_NAME"), ("UTF8_STRING", LIVE))
        kind, text = self.x.text_property(window, "WM_NAME")
        self.assertIn(kind, ("UTF8_STRING", "UTF-8", "COMPOUND_TEXT"), "not Latin-1")
        self.assertEqual(text, LIVE)

    def test_closing_the_monitor_leaves_the_program_running(self):
        s, _ = self.close_the_monitor_then_freeze()
        s.keys("q", "y")
        s.wait_for_exit()
        self.assertTrue(s.terminal_restored())


class PreviewWindow(WindowTest):
    def test_m_shows_the_framebuffer_through_the_dac_at_a_whole_scale(self):
        work = temp_dir(self, "framegrab-window-")
        frame = bytes(((x ^ y) * 7) & 0xFF for y in range(256) for x in range(512))
        (work / "frame.pgm").write_bytes(b"P5\n512 256\n255\n" + frame)
        s = self.start("--preview=window", "--timing=instant", f"--source={work / 'frame.pgm'}")
        s.keys("m")
        window = self.x.window_named(PREVIEW)
        framebuffer = bytearray(320 * 200)
        for r in range(64):
            for c in range(256):
                framebuffer[(r + 41) * 320 + c + 36] = frame[2 * r * 512 + 2 * c] // 4
                framebuffer[(r + 105) * 320 + c + 36] = frame[65536 + 2 * r * 512 + 2 * c] // 4
        expected = Image.frombytes("L", (320, 200), bytes((v * 255 + 31) // 63 for v in framebuffer)).convert("RGB")

        def shows_the_picture():
            shot = self.x.screenshot(window)
            scale = shot.width // 320
            return (scale >= 1 and shot.size == (320 * scale, 200 * scale)
                    and shot.tobytes() == expected.resize(shot.size, Image.NEAREST).tobytes())
        wait_until(shows_the_picture, "the preview window to show the framebuffer")
        self.assertTrue(main_screen_shown(s.screen()), "the terminal keeps the text screen")

        s.keys("x")
        rows = s.wait_for(main_screen_shown)
        self.assertEqual(message_line(rows), "Visualisation terminée.")
        wait_until(lambda: not self.x.visible(window), "the preview window to hide")

    def type_into(self, window, key):
        self.x.run("xdotool", "windowfocus", "--sync", window)
        self.x.run("xdotool", "key", "--window", window, key)

    def test_a_key_typed_into_the_window_ends_m_and_b_and_b_leaves_it_as_a_command(self):
        s = self.start("--preview=window", "--timing=instant")
        s.keys("m")
        window = self.x.window_named(PREVIEW)
        self.type_into(window, "x")
        rows = s.wait_for(lambda r: message_line(r) == "Visualisation terminée.", what="the end of M")
        self.assertTrue(main_screen_shown(rows))
        wait_until(lambda: not self.x.visible(window), "the preview window to hide")

        s.reset_message_line()
        s.keys("b")
        wait_until(lambda: self.x.visible(window), "the preview window for B")
        self.type_into(window, "q")  # left for the main loop: the quit question
        s.wait_for_text("Désirez vous quitter le logiciel d'acquisition [y/n] ?", timeout=20)
        s.keys("n")
        rows = s.wait_for(main_screen_shown)
        self.assertEqual(message_line(rows), "")

    def test_closing_the_window_ends_the_preview_as_a_key_would(self):
        s = self.start("--preview=window", "--timing=instant")
        for key, message in (("m", r"Visualisation terminée\.$"), ("b", r"Visualisation de -?\d+ images terminée\.$")):
            with self.subTest(command=key):
                s.reset_message_line()
                s.keys(key)
                window = self.x.window_named(PREVIEW)
                self.x.run(X_CLOSE_WINDOW, window)
                rows = s.wait_for(lambda r: re.match(message, message_line(r)) is not None,
                                  what=f"the end of {key}")
                self.assertTrue(main_screen_shown(rows))
                wait_until(lambda: not self.x.visible(window), "the preview window to hide")

    def test_the_x_server_going_away_hands_the_terminal_back(self):
        # Xlib ends the program when its display goes; the shell must get its terminal back.
        s = self.start("--preview=window", "--timing=instant")
        s.keys("m")
        self.x.window_named(PREVIEW)
        self.x.close()
        s.wait_for_exit(timeout=30, status=1)
        self.assertTrue(s.terminal_restored())


class NoDisplay(unittest.TestCase):
    def test_a_window_without_a_display_is_refused_before_the_terminal(self):
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        for option in ("--monitor=window", "--preview=window"):
            with self.subTest(option=option):
                result = launcher.run(option, status=1, env=env, text=True)
                self.assertIn("no display for a window", result.stderr)
                self.assertEqual(result.stdout, "")

    def test_a_display_that_does_not_answer_is_refused(self):
        # A display number that no server holds: the socket folder has no such entry.
        number = next(n for n in range(900, 1000) if not os.path.exists(f"/tmp/.X11-unix/X{n}"))
        env = {k: v for k, v in os.environ.items() if k != "WAYLAND_DISPLAY"}
        env["DISPLAY"] = f":{number}"
        result = launcher.run("--monitor=window", status=1, env=env, text=True)
        self.assertIn("no display for a window", result.stderr)

    def test_the_real_card_has_its_own_monitor(self):
        result = launcher.run("--card=isa", "--monitor=window", status=2, text=True)
        self.assertIn("the real card has its own monitor", result.stderr)


if __name__ == "__main__":
    unittest.main()
