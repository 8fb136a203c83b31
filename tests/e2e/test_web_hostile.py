"""Hostile and broken clients of --serve: malformed requests, huge URLs and headers, slow
clients that never finish (slowloris), hundreds of connections at once, more watchers than
the server takes, and watchers that vanish mid-stream. Each is bounded and closed, and
the program goes on as before: its screen unchanged, its keys answered, its files saved."""
import socket
import struct
import time
import unittest

from tmux_driver import temp_dir, wait_until
from web_client import MjpegReader, answers, get, save_one, serve

IDLE_SECONDS = 10  # what the server gives a connection that sends and takes nothing


def connect(port):
    s = socket.create_connection(("127.0.0.1", port), timeout=20)
    return s


def exchange(port, request):
    """The server's answer to raw bytes, up to its closing the connection (or 64 KiB)."""
    with connect(port) as s:
        s.sendall(request)
        answer = b""
        try:
            while len(answer) < 65536 and (chunk := s.recv(65536)):
                answer += chunk
                if b"\r\n\r\n" in answer and b"Content-Length: 0" in answer:
                    break
        except ConnectionResetError:
            pass
        return answer


def closed_by_server(s):
    try:
        return s.recv(1) == b""
    except (ConnectionResetError, BlockingIOError):
        return True
    except socket.timeout:
        return False


class Hostile(unittest.TestCase):
    def setUp(self):
        self.root = temp_dir(self, "framegrab-hostile-")
        (self.root / "capture").mkdir()
        self.s, self.port = serve(self, f"--drive=C:{self.root}")
        self.screen = self.s.screen()
        self.saves = 0

    def assert_unharmed(self):
        """The server answers again, the screen shows nothing new, and U still saves."""
        wait_until(lambda: answers(self.port), "the server to answer again", timeout=30)
        self.assertEqual(self.s.screen(), self.screen, "nothing on the operator's screen")
        self.saves += 1
        self.assertEqual(save_one(self.s, "hos"), "Enregistrement de l'image dans C:/capture/ terminée.")
        self.assertTrue((self.root / "capture" / f"hos{self.saves:03d}.pcx").exists())
        self.s.reset_message_line()
        self.screen = self.s.screen()

    def test_malformed_requests_get_an_error_or_are_closed(self):
        # What each gets: its status, or nothing but the connection closed.
        cases = [
            (b"GARBAGE\r\n\r\n", b""),
            (b"GET / HTTP/9.9\r\nHost: x\r\n\r\n", b"HTTP/1.1 505"),
            (b"GET / HTTP/1.1\r\n\r\n", b"HTTP/1.1 400"),  # HTTP/1.1 without Host
            (b"GET / HTTP/1.1\r\nHost: x\r\nContent-Length: -5\r\n\r\n", b"HTTP/1.1 4"),
            (b"GET / HTTP/1.1\r\nHost: x\r\nBad Header\r\n\r\n", b"HTTP/1.1 400"),
            (b"POST /state.json HTTP/1.1\r\nHost: x\r\nContent-Length: 4\r\n\r\nabcd", b"HTTP/1.1 405"),
            (b"DELETE /snapshot.png HTTP/1.1\r\nHost: x\r\n\r\n", b"HTTP/1.1 405"),
            (bytes(range(256)) * 4, b""),
        ]
        for request, status in cases:
            with self.subTest(request[:40]):
                answer = exchange(self.port, request)
                self.assertTrue(answer.startswith(status), answer[:200])
        self.assert_unharmed()

    def test_huge_urls_and_headers_are_refused(self):
        cases = [
            (b"GET /" + b"a" * 100_000 + b" HTTP/1.1\r\nHost: x\r\n\r\n", b"HTTP/1.1 414"),
            (b"GET / HTTP/1.1\r\nHost: x\r\nX-Big: " + b"b" * 100_000 + b"\r\n\r\n", b"HTTP/1.1 431"),
            (b"GET / HTTP/1.1\r\nHost: x\r\n" + b"".join(b"X-%d: y\r\n" % i for i in range(5000)) + b"\r\n",
             b"HTTP/1.1 431"),
        ]
        for request, status in cases:
            with self.subTest(len(request)):
                answer = exchange(self.port, request)
                # Refused with its status, or cut off when the server stops reading.
                self.assertTrue(answer.startswith(status) or answer == b"", answer[:200])
        self.assert_unharmed()

    def test_slow_clients_are_closed_when_idle(self):
        slow = []
        self.addCleanup(lambda: [c.close() for c in slow])
        for _ in range(60):
            c = connect(self.port)
            c.sendall(b"GET /state.json HTTP/1.1\r\nHost: x\r\n")  # and never the end
            slow.append(c)
        # A client that comes meanwhile is answered.
        self.assertEqual(get(self.port, "/state.json")[0], 200)
        started = time.monotonic()
        for c in slow:
            c.settimeout(max(1.0, started + 3 * IDLE_SECONDS - time.monotonic()))
            self.assertTrue(closed_by_server(c), "a slow client is closed once idle")
        self.assert_unharmed()

    def test_hundreds_of_connections_at_once(self):
        many = []
        self.addCleanup(lambda: [c.close() for c in many])
        for _ in range(400):
            c = socket.socket()
            c.setblocking(False)
            c.connect_ex(("127.0.0.1", self.port))
            many.append(c)
        self.assertEqual(self.s.screen(), self.screen)
        for c in many:
            c.close()
        many.clear()
        self.assert_unharmed()

    def test_watchers_past_the_limit_get_503(self):
        watchers = []
        self.addCleanup(lambda: [w.close() for w in watchers])
        for _ in range(64):
            watchers.append(MjpegReader(self.port))
            self.assertEqual(watchers[-1].status, 200)
        status, _, body = get(self.port, "/stream.mjpg")
        self.assertEqual((status, body), (503, b"too many watchers: try again later\n"))
        self.assertEqual(get(self.port, "/state.json")[0], 200, "other requests are still answered")
        for w in watchers:
            w.close()
        watchers.clear()
        wait_until(lambda: self.stream_status() == 200, "a watcher's place to come free")
        self.assert_unharmed()

    def stream_status(self):
        w = MjpegReader(self.port)
        w.close()
        return w.status

    def test_watchers_that_vanish_mid_stream(self):
        for n in range(20):
            w = MjpegReader(self.port)
            w.next_jpeg()
            if n % 2 == 0:
                # A reset rather than a goodbye: the next write fails at once.
                w.sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            w.close()
        self.assert_unharmed()


if __name__ == "__main__":
    unittest.main()
