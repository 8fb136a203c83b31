"""--serve beyond loopback, in a network namespace the test makes (so that nothing listens
on the machine's network): with --serve-token, a request without the token, or with a
wrong one, gets 401 and a challenge; with it (in the URL, as a bearer, or as a browser's
password) the answer. Skipped where no namespace can be made."""
import pathlib
import sys
import unittest

import launcher
from net_namespace import net_namespace
from tmux_driver import temp_dir

CASE = pathlib.Path(__file__).parent / "peers" / "web_token_case.py"


class Token(unittest.TestCase):
    def test_beyond_loopback_every_request_needs_the_token(self):
        namespace = net_namespace(self)
        root = temp_dir(self, "framegrab-token-")
        token = root / "token"
        token.write_text("Zx4r9Qm2Lp7Vt1Ks8Hd3Nw6\n")
        token.chmod(0o600)
        # The case runs the capture and the requests inside; framegrab's stderr is its own.
        run = launcher.run(token, root, runner=namespace.command([sys.executable, CASE]), text=True, timeout=120)
        answers = {name: (int(code), challenge) for code, name, challenge in
                   (line.split(" ", 2) for line in run.stdout.splitlines())}
        for name in ("none", "none-stream", "none-snapshot", "none-page", "wrong-query", "longer-query",
                     "wrong-bearer", "wrong-basic"):
            self.assertEqual(answers[name], (401, 'Basic realm="framegrab"'), name)
        for name in ("query", "query-stream", "bearer", "basic"):
            self.assertEqual(answers[name][0], 200, name)


if __name__ == "__main__":
    unittest.main()
