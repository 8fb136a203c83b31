"""Run inside a network namespace of the test's own (net_namespace): gives the namespace an
address that is not loopback, serves a headless capture there with a token, and prints
one line per request as STATUS NAME, then stops the capture, which must end as SIGTERM
ends it. Nothing listens on the machine's own network.

    web_token_case.py FRAMEGRAB TOKEN_FILE FOLDER
"""
import base64
import http.client
import subprocess
import sys
import time

ADDRESS = "192.0.2.1"
PORT = 8080


def ip(*args):
    return subprocess.run(["ip", *args], capture_output=True).returncode == 0


def give_address():
    ip("link", "set", "lo", "up")
    # A veth pair is an interface like any other; lo with a second address will do where
    # veth cannot be had.
    if ip("link", "add", "fg0", "type", "veth", "peer", "name", "fg1"):
        ip("link", "set", "fg1", "up")
        ip("link", "set", "fg0", "up")
        return ip("addr", "add", f"{ADDRESS}/24", "dev", "fg0")
    return ip("addr", "add", f"{ADDRESS}/32", "dev", "lo")


def status(path, headers=None):
    connection = http.client.HTTPConnection(ADDRESS, PORT, timeout=10)
    try:
        connection.request("GET", path, headers=headers or {})
        answer = connection.getresponse()
        # The stream's answer has no end: its first bytes will do.
        answer.read(100) if path.startswith("/stream.mjpg") and answer.status == 200 else answer.read()
        return answer.status, answer.getheader("WWW-Authenticate")
    finally:
        connection.close()


def main(framegrab, token_file, folder):
    token = open(token_file).read().strip()
    assert give_address(), "no address for the namespace"
    capture = subprocess.Popen([framegrab, "-o", f"{folder}/img%04d.png", "-n", "2000", "--interval=0.05", "-q",
                                f"--serve={ADDRESS}:{PORT}", f"--serve-token={token_file}"],
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
    try:
        deadline = time.monotonic() + 30
        while True:
            try:
                status("/state.json")
                break
            except OSError:
                if time.monotonic() > deadline or capture.poll() is not None:
                    raise
                time.sleep(0.05)
        basic = base64.b64encode(f"anyone:{token}".encode()).decode()
        wrong = base64.b64encode(b"anyone:not-the-token-at-all").decode()
        cases = [
            ("none", "/state.json", {}),
            ("none-stream", "/stream.mjpg", {}),
            ("none-snapshot", "/snapshot.png", {}),
            ("none-page", "/", {}),
            ("wrong-query", "/state.json?token=" + token[:-1], {}),
            ("longer-query", "/state.json?token=" + token + "x", {}),
            ("wrong-bearer", "/state.json", {"Authorization": "Bearer " + token.upper()}),
            ("wrong-basic", "/state.json", {"Authorization": "Basic " + wrong}),
            ("query", "/state.json?token=" + token, {}),
            ("query-stream", "/stream.mjpg?token=" + token, {}),
            ("bearer", "/snapshot.png", {"Authorization": "Bearer " + token}),
            ("basic", "/", {"Authorization": "Basic " + basic}),
        ]
        for name, path, headers in cases:
            code, challenge = status(path, headers)
            print(code, name, challenge or "-", flush=True)
    finally:
        capture.terminate()
        ended = capture.wait(timeout=30)
    if ended != 128 + 15:
        sys.exit(f"framegrab ended with status {ended}, not 143 as SIGTERM ends it")


if __name__ == "__main__":
    main(*sys.argv[1:])
