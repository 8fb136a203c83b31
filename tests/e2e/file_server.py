"""A folder served over HTTP on a free port of 127.0.0.1 for the length of a test, as a
plain server does it (no Range requests), counting the requests it answers."""
import functools
import http.server
import threading


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def do_GET(self):
        self.server.requests += 1
        super().do_GET()


def serve_folder(test, folder):
    """The server of `folder` (its `requests` counted, its port in server_address), shut
    down when `test` ends."""
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(QuietHandler, directory=str(folder)))
    server.requests = 0
    thread = threading.Thread(target=server.serve_forever, daemon=True)
    thread.start()
    test.addCleanup(thread.join)
    test.addCleanup(server.server_close)
    test.addCleanup(server.shutdown)
    return server
