"""The order of a series' flushes, watched with strace on the real binary: every file's
data is flushed before its name appears, and the folder after the last name and before
"terminée" reaches the terminal."""
import pathlib
import re
import shutil
import subprocess
import unittest

from tmux_driver import Session, main_screen_shown, message_line, temp_dir, wait_until

CALL = re.compile(r"^(?:\[pid\s+\d+\] |\d+ +)?(\w+)\((.*)\)\s+= (-?\d+)")


def tracer_of(pid):
    for line in pathlib.Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith("TracerPid:"):
            return int(line.split()[1])
    return 0


@unittest.skipUnless(shutil.which("strace"), "needs strace")
class Durability(unittest.TestCase):
    def traced_series(self, count, root, message):
        """The system calls of a series of `count` images into C:/capture/, traced until
        `message` shows on the message line."""
        s = Session("--preview=none", "--timing=instant", f"--drive=C:{root}")
        self.addCleanup(s.close)
        s.wait_for(main_screen_shown)
        pid = s.pid()
        log = root / "trace"
        strace = subprocess.Popen(["strace", "-f", "-qq", "-s", "256", "-o", str(log), "-p", str(pid),
                                   "-e", "trace=openat,open,fdatasync,fsync,linkat,renameat,renameat2,write,close"],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(strace.wait)
        self.addCleanup(strace.terminate)
        wait_until(lambda: tracer_of(pid) == strace.pid, "strace to attach", 10)
        s.keys("A")
        s.wait_for_text("Entrer le nombre")
        s.type(str(count))
        s.keys("Enter")
        s.wait_for_text("Entrer les 3 premieres")
        s.type("dur")
        s.keys("Enter")
        s.wait_for_text("[y/n]?")
        s.keys("y")
        s.wait_for(lambda r: message in message_line(r), timeout=20)
        strace.terminate()
        strace.wait()
        calls = []
        for line in log.read_text(errors="replace").splitlines():
            m = CALL.match(line)
            if m:
                calls.append((m.group(1), m.group(2), int(m.group(3))))
        return calls

    def assert_durable_before(self, calls, message, names):
        """Each name appears only after its data is flushed, and the folder is flushed
        after the last name and before `message` is written."""
        unnamed = set()    # descriptors of files that have no name yet
        flushed = set()
        folders = set()    # descriptors of the capture folder opened for flushing
        named = []
        folder_flushed_after_last_name = False
        for name, args, result in calls:
            if name in ("openat", "open") and "O_TMPFILE" in args and result >= 0:
                unnamed.add(result)
                flushed.discard(result)
            elif name in ("openat", "open") and "capture" in args and "O_DIRECTORY" in args and result >= 0:
                folders.add(result)
            elif name == "fdatasync" and result == 0:
                flushed.add(int(args))
            elif name == "linkat" and result == 0:
                fd = int(re.search(r'"/proc/self/fd/(\d+)"', args).group(1))
                self.assertIn(fd, flushed, f"data flushed before the name: {args}")
                named.append(re.findall(r'"([^"]*)"', args)[-1])
                folder_flushed_after_last_name = False
            elif name == "fsync" and result == 0 and int(args) in folders:
                folder_flushed_after_last_name = True
            elif name == "write" and message in args:
                self.assertEqual(named, names)
                self.assertTrue(folder_flushed_after_last_name, "the folder is flushed before the message")
                return
        self.fail(f"{message!r} was never written")

    def test_data_before_each_name_and_the_folder_before_the_completion(self):
        root = temp_dir(self, "framegrab-durable-")
        (root / "capture").mkdir()
        calls = self.traced_series(3, root, "terminée")
        self.assert_durable_before(calls, "termin", ["dur001.pcx", "dur002.pcx", "dur003.pcx"])

    def test_a_series_that_fails_still_flushes_the_files_it_counts_as_saved(self):
        root = temp_dir(self, "framegrab-durable-")
        (root / "capture" / "dur003.pcx").mkdir(parents=True)  # the third file cannot be written
        calls = self.traced_series(4, root, "2 images enregistrées")
        self.assert_durable_before(calls, "2 images enregistr", ["dur001.pcx", "dur002.pcx"])


if __name__ == "__main__":
    unittest.main()
