"""--serve through the real binary: ffmpeg reads /stream.mjpg, /snapshot.png is the very
file U saves of the frame the control monitor shows (live, or frozen after G), the state
follows the program, a headless capture serves each frame it acquires, and what cannot be
served is refused at start with one line."""
import io
import os
import socket
import subprocess
import unittest

from PIL import Image

import launcher
from tmux_driver import main_screen_shown, temp_dir, wait_until
from web_client import MjpegReader, answers, free_port, get, save_one, serve, state


def gradient():
    return bytes((x + 2 * y) % 256 for y in range(256) for x in range(512))


class Serve(unittest.TestCase):
    def setUp(self):
        self.root = temp_dir(self, "framegrab-web-")
        (self.root / "capture").mkdir()

    def test_ffmpeg_reads_frames_of_the_stream(self):
        s, port = serve(self)
        out = self.root / "out"
        out.mkdir()
        subprocess.run(["ffmpeg", "-v", "error", "-i", f"http://127.0.0.1:{port}/stream.mjpg", "-frames:v", "5",
                        str(out / "f%d.png")], check=True, stdin=subprocess.DEVNULL, timeout=60)
        frames = []
        for n in range(1, 6):
            with Image.open(out / f"f{n}.png") as im:
                self.assertEqual(im.size, (512, 256))
                frames.append(im.convert("L").tobytes())
        self.assertGreater(len(set(frames)), 1, "the live chart moves")
        s.keys("q", "y")
        s.wait_for_exit()

    def test_the_snapshot_is_the_file_u_saves_live_and_frozen(self):
        (self.root / "still.pgm").write_bytes(b"P5\n512 256\n255\n" + gradient())
        s, port = serve(self, "--format=png", f"--source={self.root / 'still.pgm'}", f"--drive=C:{self.root}")
        s.keys("m")
        s.wait_for(lambda r: not main_screen_shown(r))
        s.keys("x")
        s.wait_for_text("Visualisation terminée.")
        self.assertIn("terminée", save_one(s, "web"))
        saved = (self.root / "capture" / "web001.png").read_bytes()
        status, headers, live = get(port, "/snapshot.png")
        self.assertEqual((status, headers["Content-Type"]), (200, "image/png"))
        self.assertEqual(live, saved)
        s.keys("g")
        s.wait_for_text("Image figée")
        wait_until(lambda: state(port)["signal"] == "frozen", "the state to say frozen")
        self.assertEqual(get(port, "/snapshot.png")[2], saved)
        s.keys("g")
        wait_until(lambda: state(port)["signal"] == "live", "the state to say live again")

    def test_the_state_says_what_the_program_does(self):
        s, port = serve(self, f"--drive=C:{self.root}", "--source=test")
        first = state(port)
        self.assertEqual((first["mode"], first["source"], first["signal"], first["command"]),
                         ("interactive", "test", "live", None))
        self.assertEqual(first["card"], "carte simulée en 0x300, PAL 25 images/s")
        s.keys("c")
        s.wait_for_text("↔Configuration du logiciel :")
        self.assertEqual(state(port)["command"], "C")
        s.keys("S")
        s.wait_for_text("[y/n]")
        s.keys("y")
        s.wait_for(main_screen_shown)
        wait_until(lambda: state(port)["command"] is None, "the dialog's end in the state")
        self.assertIn("terminée", save_one(s, "sta"))
        self.assertEqual(state(port)["last_file"], str(self.root / "capture" / "sta001.pcx"))

    def test_a_headless_capture_serves_each_frame_and_its_progress(self):
        port = free_port()
        capture = launcher.Run(self, "-o", str(self.root / "capture" / "img%03d.png"), "-n", "400", "--interval=0.05",
                               f"--serve={port}", "-q", stdout=subprocess.DEVNULL)
        wait_until(lambda: answers(port) and state(port)["series"]["saved"] >= 2, "a headless frame to be saved")
        now = state(port)
        self.assertEqual((now["mode"], now["signal"], now["series"]["total"]), ("headless", "live", 400))
        self.assertTrue(now["last_file"].startswith(str(self.root / "capture" / "img")), now["last_file"])
        # Each frame acquired is the picture: the snapshot is one of the files saved.
        status, _, png = get(port, "/snapshot.png")
        self.assertEqual(status, 200)
        with Image.open(io.BytesIO(png)) as im:
            snapshot = im.tobytes()
        watcher = MjpegReader(port)
        self.addCleanup(watcher.close)
        parts = [watcher.next_jpeg() for _ in range(3)]
        self.assertEqual(len(set(parts)), 3, "each part a new frame")
        capture.terminate()
        capture.finish(status=128 + 15)
        saved = set()
        for path in (self.root / "capture").iterdir():
            with Image.open(path) as im:
                saved.add(im.tobytes())
        self.assertIn(snapshot, saved)

    def refusal(self, *args, status, cwd=None):
        result = launcher.run(*args, status=status, text=True, timeout=60, cwd=cwd)
        self.assertEqual(result.stderr.count("\n"), 1, result.stderr)
        return result.stderr

    def test_what_cannot_be_served_is_refused_at_start(self):
        loose = self.root / "loose-token"
        loose.write_text("0123456789abcdef0123\n")
        loose.chmod(0o644)
        with socket.socket() as taken:
            taken.bind(("127.0.0.1", 0))
            taken.listen()
            busy = taken.getsockname()[1]
            cases = [
                (["--serve=192.0.2.1:8080"], 2, "every request must then carry a token (--serve-token=FILE)"),
                (["-o", "x.png", "--serve=0.0.0.0:8080"], 2, "every request must then carry a token"),
                ([f"--serve={free_port()}", f"--serve-token={loose}"], 1,
                 "other users may read or change it; make it yours alone (chmod 600)"),
                ([f"--serve={busy}"], 1, f"cannot serve on 127.0.0.1:{busy}: Address already in use"),
                (["-o", "x.png", f"--serve={busy}"], 1, "Address already in use; 0 frames saved"),
                (["--card=isa", "--serve=8080"], 2, "--serve needs the simulated card"),
            ]
            for args, status, reason in cases:
                with self.subTest(args):
                    self.assertIn(reason, self.refusal(*args, status=status, cwd=self.root))
        self.assertEqual(sorted(os.listdir(self.root)), ["capture", "loose-token"], "nothing saved")


if __name__ == "__main__":
    unittest.main()
