"""--source=https://: the server's certificate is checked, against the system's certificate
authorities or those of --ca-file, and a refusal says why. The test makes its own
authority and certificates with openssl and serves a clip over TLS from a local server."""
import functools
import http.server
import ssl
import subprocess
import threading
import unittest

import launcher
from test_headless import bare_env
from tmux_driver import temp_dir


def openssl(*args, cwd):
    subprocess.run(["openssl", *args], cwd=cwd, check=True, capture_output=True, timeout=120)


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


class Https(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.root = temp_dir(prefix="framegrab-https-")
        root = cls.root
        # Two authorities, and certificates signed by the first: one for this host, one
        # made out to another name.
        for ca in ("ca", "other-ca"):
            openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", f"{ca}.key", "-out", f"{ca}.pem",
                    "-days", "2", "-subj", f"/CN=framegrab test {ca}", cwd=root)
        for name, san in (("local", "DNS:localhost,IP:127.0.0.1"), ("elsewhere", "DNS:elsewhere.example")):
            openssl("req", "-newkey", "rsa:2048", "-nodes", "-keyout", f"{name}.key", "-out", f"{name}.csr",
                    "-subj", f"/CN={name}", cwd=root)
            (root / f"{name}.ext").write_text(f"subjectAltName={san}\n")
            openssl("x509", "-req", "-in", f"{name}.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
                    "-out", f"{name}.pem", "-days", "2", "-extfile", f"{name}.ext", cwd=root)
        subprocess.run(["ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=25", "-frames:v",
                        "25", "-pix_fmt", "yuv420p", "-movflags", "+faststart", str(root / "clip.mp4")],
                       check=True, stdin=subprocess.DEVNULL, capture_output=True, timeout=120)

    def serve(self, certificate):
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(self.root / f"{certificate}.pem", self.root / f"{certificate}.key")
        handler = functools.partial(QuietHandler, directory=str(self.root))
        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        server.socket = context.wrap_socket(server.socket, server_side=True)
        thread = threading.Thread(target=server.serve_forever, daemon=True)
        thread.start()
        self.addCleanup(thread.join)
        self.addCleanup(server.server_close)
        self.addCleanup(server.shutdown)
        return f"https://127.0.0.1:{server.server_address[1]}/clip.mp4"

    def run_fg(self, *args, status):
        out = temp_dir(self, "framegrab-https-run-")
        done = launcher.run(*args, "-o", "frame.png", status=status, cwd=out, env=bare_env(out))
        return done, sorted(p.name for p in out.iterdir())

    def test_the_servers_certificate_is_checked_and_a_refusal_says_why(self):
        local = self.serve("local")
        elsewhere = self.serve("elsewhere")
        cases = [
            # The system's authorities never signed the test's own.
            ([f"--source={local}"], b"Peer certificate failed verification"),
            ([f"--source={local}", f"--ca-file={self.root / 'other-ca.pem'}"], b"Peer certificate failed verification"),
            ([f"--source={elsewhere}", f"--ca-file={self.root / 'ca.pem'}"],
             b"The certificate's owner does not match hostname 127.0.0.1"),
            ([f"--source={local}", f"--ca-file={self.root / 'missing.pem'}"],
             b"the certificate authorities " + str(self.root / "missing.pem").encode() + b": No such file"),
            ([f"--source={local}", f"--ca-file={self.root / 'ca.pem'}"], None),
        ]
        for args, refusal in cases:
            with self.subTest(args=args):
                done, made = self.run_fg(*args, status=0 if refusal is None else 1)
                if refusal is None:
                    self.assertEqual(made, ["frame.png"])
                else:
                    self.assertIn(b"cannot use the source " + args[0][len("--source="):].encode() + b": ", done.stderr)
                    self.assertIn(refusal, done.stderr)
                    self.assertTrue(done.stderr.endswith(b"; 0 frames saved\n"), done.stderr)
                    self.assertEqual(made, [])

    def test_ca_file_goes_with_an_https_source(self):
        for source in ("test", "http://127.0.0.1:9/clip.mp4"):
            with self.subTest(source=source):
                done, made = self.run_fg(f"--source={source}", f"--ca-file={self.root / 'ca.pem'}", status=2)
                self.assertIn(b"--ca-file goes with an https:// source", done.stderr)
                self.assertEqual(made, [])


if __name__ == "__main__":
    unittest.main()
