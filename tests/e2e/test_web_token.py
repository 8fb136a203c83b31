"""--serve beyond loopback, in a network namespace the test makes (so that nothing listens
on the machine's network): with --serve-token, a request without the token, or with a
wrong one, gets 401 and a challenge; with it (in the URL, as a bearer, or as a browser's
password) the answer. Needs root for the namespace."""
import os
import pathlib
import shutil
import subprocess
import sys
import unittest

from tmux_driver import FRAMEGRAB, temp_dir

CASE = pathlib.Path(__file__).parent / "peers" / "web_token_case.py"


@unittest.skipUnless(os.geteuid() == 0 and shutil.which("unshare") and shutil.which("ip"),
                     "needs root: a network namespace of its own")
class Token(unittest.TestCase):
    def test_beyond_loopback_every_request_needs_the_token(self):
        root = temp_dir(self, "framegrab-token-")
        token = root / "token"
        token.write_text("Zx4r9Qm2Lp7Vt1Ks8Hd3Nw6\n")
        token.chmod(0o600)
        run = subprocess.run(["unshare", "-n", sys.executable, str(CASE), FRAMEGRAB, str(token), str(root)],
                             capture_output=True, text=True, timeout=120, stdin=subprocess.DEVNULL)
        self.assertEqual(run.returncode, 0, run.stderr)
        answers = {name: (int(code), challenge) for code, name, challenge in
                   (line.split(" ", 2) for line in run.stdout.splitlines())}
        for name in ("none", "none-stream", "none-snapshot", "none-page", "wrong-query", "longer-query",
                     "wrong-bearer", "wrong-basic"):
            self.assertEqual(answers[name], (401, 'Basic realm="framegrab"'), name)
        for name in ("query", "query-stream", "bearer", "basic"):
            self.assertEqual(answers[name][0], 200, name)


if __name__ == "__main__":
    unittest.main()
