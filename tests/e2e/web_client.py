"""What the web tests share: a free port, the program started with --serve, plain HTTP
requests, and the frames of /stream.mjpg read as a watcher reads them."""
import http.client
import json
import socket

from tmux_driver import Session, main_screen_shown, message_line, wait_until


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def get(port, path, headers=None, method="GET", host="127.0.0.1", timeout=20):
    """(status, headers, body) of one request."""
    connection = http.client.HTTPConnection(host, port, timeout=timeout)
    try:
        connection.request(method, path, headers=headers or {})
        answer = connection.getresponse()
        return answer.status, dict(answer.getheaders()), answer.read()
    finally:
        connection.close()


def state(port, **kwargs):
    status, _, body = get(port, "/state.json", **kwargs)
    assert status == 200, status
    return json.loads(body)


def answers(port):
    try:
        return get(port, "/state.json", timeout=5)[0] == 200
    except OSError:
        return False


def serve(test, *args, port=None, **kwargs):
    """The program on its main screen in tmux, serving on `port`; (session, port)."""
    port = port or free_port()
    s = Session(test, "--preview=none", f"--serve={port}", *args, **kwargs)
    s.wait_for(main_screen_shown, timeout=30)
    wait_until(lambda: answers(port), "the web server to answer")
    return s, port


def save_one(s, prefix):
    """U, as the operator types it; the message it ends with."""
    s.reset_message_line()
    s.keys("u")
    s.wait_for_text("Entrer les 3 premieres lettres")
    s.type(prefix)
    s.keys("Enter")
    rows = s.wait_for(lambda r: "terminée" in message_line(r) or "Erreur" in message_line(r), what="U's message")
    return message_line(rows)


class MjpegReader:
    """A watcher of /stream.mjpg that reads its parts one by one."""

    def __init__(self, port, host="127.0.0.1", timeout=20):
        self.connection = http.client.HTTPConnection(host, port, timeout=timeout)
        self.connection.request("GET", "/stream.mjpg")
        self.sock = self.connection.sock  # the connection lets go of it once answered
        self.answer = self.connection.getresponse()
        self.status = self.answer.status
        self.boundary = self.answer.getheader("Content-Type", "").partition("boundary=")[2].encode()

    def next_jpeg(self):
        line = self.answer.readline()
        while line in (b"\r\n", b""):
            if line == b"":
                raise EOFError("the stream ended")
            line = self.answer.readline()
        assert line.strip() == b"--" + self.boundary, line
        length = None
        while (line := self.answer.readline()) not in (b"\r\n", b""):
            name, _, value = line.decode().partition(":")
            if name.lower() == "content-length":
                length = int(value)
        return self.answer.read(length)

    def close(self):
        self.answer.close()
        self.connection.close()
        self.sock.close()
