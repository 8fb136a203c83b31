"""A network namespace of a test's own, with only its loopback up: a camera started there on
127.0.0.1's fixed GigE Vision port meets no other test's camera, and a discovery broadcast
reaches no real network.

As root the namespace is made with `unshare -n`; otherwise inside a user namespace of the
test's own (`unshare -rn`). Where neither can be made the test is skipped, saying what it
needs (NEEDS), so that ctest reports it as skipped.
"""
import os
import shutil
import signal
import subprocess

NEEDS = "needs a network namespace"


class Unavailable(Exception):
    pass


class NetNamespace:
    """Holds the namespace open with a process that lives until close(), or until the test
    process that made it ends (its input closes)."""

    def __init__(self):
        self.user_namespace = os.geteuid() != 0
        unshare = ["unshare", "-rn"] if self.user_namespace else ["unshare", "-n"]
        self.holder = subprocess.Popen([*unshare, "sh", "-c", "ip link set lo up && echo up && exec cat >/dev/null"],
                                       stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                       text=True)
        if self.holder.stdout.readline() != "up\n":
            reason = self.holder.stderr.read().strip()
            self.release()
            raise Unavailable(reason or f"{' '.join(unshare)} ended with status {self.holder.returncode}")
        self.inode = os.stat(f"/proc/{self.holder.pid}/ns/net").st_ino
        if self.inode == os.stat("/proc/self/ns/net").st_ino:  # close() kills what is inside
            self.release()
            raise Unavailable("unshare left the holder in the test's own namespace")

    def command(self, argv):
        """`argv` run inside the namespace."""
        enter = ["nsenter", f"--target={self.holder.pid}", "--net"]
        if self.user_namespace:
            enter += ["--user", "--preserve-credentials"]
        return [*enter, *map(str, argv)]

    def processes(self):
        """The processes in the namespace other than its holder."""
        found = []
        for entry in os.listdir("/proc"):
            if entry.isdigit() and int(entry) != self.holder.pid:
                try:
                    if os.stat(f"/proc/{entry}/ns/net").st_ino == self.inode:
                        found.append(int(entry))
                except OSError:
                    continue
        return found

    def close(self):
        """Kills whatever the test left inside, then lets the namespace go."""
        if self.holder.poll() is not None:
            return
        for pid in self.processes():
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        self.release()

    def release(self):
        for pipe in (self.holder.stdin, self.holder.stdout, self.holder.stderr):
            pipe.close()
        self.holder.wait(timeout=30)


def net_namespace(test):
    """A namespace for `test`, gone when the test ends; skips the test where none can be made."""
    missing = [p for p in ("unshare", "nsenter", "ip") if shutil.which(p) is None]
    if missing:
        test.skipTest(f"{NEEDS}: {', '.join(missing)} not installed")
    try:
        namespace = NetNamespace()
    except Unavailable as reason:
        test.skipTest(f"{NEEDS}: {reason}")
    test.addCleanup(namespace.close)
    return namespace
