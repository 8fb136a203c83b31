"""--source=URL through the real binary: an mp4 from an HTTP server, an MPEG-TS stream
that ffmpeg sends to a UDP port, and an RTSP server (GStreamer's), each started by the
test; the frames saved are ffmpeg's own decoding of the same pictures; a stream cut
mid-run leaves the card without an answer until it is back; other kinds of URL, and
streams that never come, are refused at start."""
import csv
import os
import pathlib
import socket
import subprocess
import time
import unittest

from PIL import Image

import launcher
from file_server import serve_folder
from live_probe import LiveSourceSteps, card_answers, largest_difference, save_series
from private_home import private_home
from tmux_driver import Session, main_screen_shown, temp_dir, wait_until

FRAME_BYTES = 512 * 256


def run(*command):
    subprocess.run(command, check=True, stdin=subprocess.DEVNULL, capture_output=True)


def converted(source):
    """Every picture of `source` as ffmpeg decodes it, as the card should hold it."""
    raw = subprocess.run(["ffmpeg", "-v", "error", "-i", str(source), "-vf", "scale=512:256:flags=area",
                          "-pix_fmt", "gray", "-f", "rawvideo", "-"],
                         check=True, stdin=subprocess.DEVNULL, capture_output=True).stdout
    return [raw[i:i + FRAME_BYTES] for i in range(0, len(raw), FRAME_BYTES)]


def free_tcp_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def free_udp_port():
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Streams(LiveSourceSteps, unittest.TestCase):
    def setUp(self):
        self.root = temp_dir(self, "framegrab-streams-")
        (self.root / "capture").mkdir()

    def clip(self, name, *codec, frames=100):
        path = self.root / name
        run("ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc=size=640x480:rate=25", "-frames:v", str(frames),
            *codec, "-pix_fmt", "yuv420p", str(path))
        return path

    def serve_http(self):
        self.server = serve_folder(self, self.root)
        return self.server.server_address[1]

    def send_udp(self, ts, port):
        sender = subprocess.Popen(["ffmpeg", "-v", "error", "-re", "-stream_loop", "-1", "-i", str(ts), "-c", "copy",
                                   "-f", "mpegts", f"udp://127.0.0.1:{port}?pkt_size=1316"],
                                  stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

        def stop():
            if sender.poll() is None:
                sender.kill()
                sender.wait(timeout=30)
        self.addCleanup(stop)
        return stop

    def serve_rtsp(self, clip):
        port = free_tcp_port()
        server = subprocess.Popen(["/usr/bin/python3", str(pathlib.Path(__file__).parent / "peers" / "rtsp_server.py"),
                                   str(clip), str(port)], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL, text=True,
                                  # GStreamer keeps its plugin registry in the XDG cache folder
                                  env=dict(os.environ, **private_home(self.root / "rtsp-home")))

        def stop():
            server.kill()
            server.wait(timeout=30)
            server.stdout.close()
        self.addCleanup(stop)
        self.assertEqual(server.stdout.readline().strip(), "ready", "the RTSP server did not start")
        return port

    def saved_series(self, s, count, prefix):
        self.assertIn("terminée", save_series(s, count, prefix))
        return [self.saved(f"{prefix}{n:03d}.pcx") for n in range(1, count + 1)]

    def assert_from(self, frames, pictures):
        self.assertEqual(len(set(frames)), len(frames), "never the same frame twice")
        for n, frame in enumerate(frames, 1):
            self.assertLessEqual(min(largest_difference(frame, p) for p in pictures), 1, f"saved frame {n}")

    def test_an_mp4_over_http_gives_its_own_pictures(self):
        # Its index first, as for streaming: the server does not serve byte ranges.
        clip = self.clip("clip.mp4", "-c:v", "mpeg4", "-q:v", "2", "-movflags", "+faststart")
        port = self.serve_http()
        s = self.start(f"http://127.0.0.1:{port}/clip.mp4")
        frames = self.saved_series(s, 3, "web")
        self.quit(s)
        self.assert_from(frames, converted(clip))

    def test_a_headless_record_carries_each_pictures_presentation_time(self):
        clip = self.clip("clip.mp4", "-c:v", "mpeg4", "-q:v", "2", "-movflags", "+faststart")
        port = self.serve_http()
        launcher.run(f"--source=http://127.0.0.1:{port}/clip.mp4", "-o", "p%d.pgm", "-n", "4", "--metadata=p.csv",
                     cwd=self.root, env=dict(os.environ, **private_home(self.root / "home")))
        pictures = converted(clip)
        with open(self.root / "p.csv", newline="") as f:
            rows = list(csv.DictReader(f))
        self.assertEqual(len(rows), 4)
        for row in rows:
            # The time is that very picture's: the clip's picture at 25 a second.
            with Image.open(self.root / row["file"]) as im:
                frame = im.tobytes()
            self.assertLessEqual(largest_difference(frame, pictures[round(float(row["frame_time"]) * 25)]), 1, row)
            self.assertEqual((row["frame_id"], row["timing"], row["base"]), ("", "", ""), row)

    def test_pixels_source_saves_a_streams_own_pictures_in_colour_at_their_size(self):
        clip = self.clip("clip.mp4", "-c:v", "mpeg4", "-q:v", "2", "-movflags", "+faststart")
        port = self.serve_http()
        launcher.run(f"--source=http://127.0.0.1:{port}/clip.mp4", "--pixels=source", "-o", "own%d.png", "-n", "3",
                     "-q", cwd=self.root)
        # ffmpeg's decoding of the same pictures, each turned into RGB whole, as framegrab does.
        raw = subprocess.run(["ffmpeg", "-v", "error", "-i", str(clip), "-filter_threads", "1", "-pix_fmt", "rgb24",
                              "-f", "rawvideo", "-"], check=True, stdin=subprocess.DEVNULL, capture_output=True).stdout
        size = 640 * 480 * 3
        pictures = {raw[i:i + size] for i in range(0, len(raw), size)}
        saved = []
        for n in range(1, 4):
            with Image.open(self.root / f"own{n}.png") as im:
                self.assertEqual((im.size, im.mode), ((640, 480), "RGB"))
                saved.append(im.tobytes())
            self.assertIn(saved[-1], pictures, f"own{n}.png")
        self.assertEqual(len(set(saved)), 3, "never the same frame twice")

    def test_a_stream_that_ends_is_played_again_from_its_start(self):
        clip = self.clip("short.mp4", "-c:v", "mpeg4", "-q:v", "2", "-movflags", "+faststart", frames=10)
        port = self.serve_http()
        s = self.start(f"http://127.0.0.1:{port}/short.mp4")
        wait_until(lambda: self.server.requests >= 3, "the clip to be fetched again after its end", timeout=60)
        frames = self.saved_series(s, 3, "end")
        self.quit(s)
        self.assert_from(frames, converted(clip))

    def test_an_rtsp_stream_gives_its_own_pictures(self):
        clip = self.clip("clip.mp4", "-c:v", "mpeg4", "-q:v", "2")
        port = self.serve_rtsp(clip)
        s = self.start(f"rtsp://127.0.0.1:{port}/clip")
        frames = self.saved_series(s, 3, "cam")
        self.quit(s)
        self.assert_from(frames, converted(clip))

    def test_an_mpeg_ts_stream_over_udp_is_followed_and_found_again_after_a_cut(self):
        ts = self.clip("clip.ts", "-c:v", "mpeg2video", "-q:v", "2", "-f", "mpegts")
        pictures = converted(ts)
        port = free_udp_port()
        stop = self.send_udp(ts, port)
        s = self.start(f"udp://127.0.0.1:{port}")
        self.assert_from(self.saved_series(s, 3, "udp"), pictures)
        stop()
        wait_until(lambda: not card_answers(s), "the card to stop answering without a stream", timeout=30)
        self.send_udp(ts, port)
        wait_until(lambda: card_answers(s), "pictures to come back", timeout=60)
        self.quit(s)

    def test_a_headless_run_goes_on_through_a_udp_sender_stopped_and_started_again(self):
        ts = self.clip("clip.ts", "-c:v", "mpeg2video", "-q:v", "2", "-f", "mpegts")
        port = free_udp_port()
        stop = self.send_udp(ts, port)
        fg = launcher.Run(self, f"--source=udp://127.0.0.1:{port}", "-o", "u%d.pgm", "-n", "8", "--interval=0.5",
                          "--timeout=60", "--metadata=u.csv", cwd=self.root, stdout=subprocess.DEVNULL,
                          env=dict(os.environ, **private_home(self.root / "home")))
        wait_until(lambda: (self.root / "u2.pgm").exists(), "the first frames", timeout=60)
        stop()
        # Gone for longer than the silence after which a stream is opened again.
        back_after = time.monotonic() + 3
        wait_until(lambda: time.monotonic() > back_after, "the stream to be taken for lost")
        self.send_udp(ts, port)
        fg.finish(timeout=120)
        with open(self.root / "u.csv", newline="") as f:
            rows = list(csv.DictReader(f))
        self.assertEqual([r["file"] for r in rows], [f"u{n}.pgm" for n in range(1, 9)])
        self.assertEqual(sum(int(r["reconnects"]) for r in rows), 1, rows)
        self.assertGreater(sum(int(r["slots_missed"]) for r in rows), 0, rows)
        self.assertTrue(all(r["frame_time"] for r in rows), rows)

    def refusal(self, source):
        result = launcher.run(f"--source={source}", status=1, text=True, timeout=60)
        self.assertEqual(result.stderr.count("\n"), 1, result.stderr)
        return result.stderr

    def test_other_kinds_of_url_and_missing_streams_are_refused_at_start(self):
        (self.root / "picture.pgm").write_bytes(b"P5\n512 256\n255\n" + bytes(FRAME_BYTES))
        cases = [
            (f"file://{self.root}/picture.pgm", "file is not a kind of stream framegrab opens"),
            ("ftp://127.0.0.1/clip.mp4", "ftp is not a kind of stream framegrab opens"),
            ("gopher://127.0.0.1/clip", "gopher is not a kind of stream framegrab opens"),
            (f"udp://127.0.0.1:{free_udp_port()}", "no stream within 10 s"),
            (f"http://127.0.0.1:{self.serve_http()}/missing.mp4", "Server returned 404 Not Found"),
        ]
        for source, reason in cases:
            with self.subTest(source):
                self.assertIn(f"cannot use the source {source}: {reason}", self.refusal(source))

    def test_a_plain_path_that_looks_like_a_url_is_a_file(self):
        (self.root / "http:").mkdir()
        (self.root / "http:" / "clip.pgm").write_bytes(b"P5\n512 256\n255\n" + bytes(FRAME_BYTES))
        s = Session(self, "--preview=none", "--source=http:/clip.pgm", cwd=self.root)
        s.wait_for(main_screen_shown, timeout=30)
        self.quit(s)


if __name__ == "__main__":
    unittest.main()
