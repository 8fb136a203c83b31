"""The order of a series' flushes, watched with strace on the real binary: every file's
data is flushed (by a flush of the file or of its whole file system begun after its last
write) before its name appears, the names appear in the series' order although several
files are written at once, and the folder is flushed after the last name and before
"terminée" reaches the terminal."""
import pathlib
import re
import shutil
import subprocess
import unittest

from tmux_driver import Session, main_screen_shown, message_line, temp_dir, wait_until

# A call strace saw whole, one that another thread's call cut short, and the rest of one.
PREFIX = r"^(?:\[pid\s+(\d+)\] |(\d+) +)?"
WHOLE = re.compile(PREFIX + r"(\w+)\((.*)\)\s+= (-?\d+)")
STARTED = re.compile(PREFIX + r"(\w+)\((.*) <unfinished \.\.\.>$")
RESUMED = re.compile(PREFIX + r"<\.\.\. (\w+) resumed>(.*)\)\s+= (-?\d+)")


def events(log):
    """("start", call, args, None) when a call begins and ("end", call, args, result) when
    it returns, in the order the threads made them; a call cut short has all its
    arguments at its end."""
    out = []
    started = {}
    for line in log.read_text(errors="replace").splitlines():
        if m := WHOLE.match(line):
            out.append(("start", m.group(3), m.group(4), None))
            out.append(("end", m.group(3), m.group(4), int(m.group(5))))
        elif m := STARTED.match(line):
            started[(m.group(1) or m.group(2), m.group(3))] = m.group(4)
            out.append(("start", m.group(3), m.group(4), None))
        elif m := RESUMED.match(line):
            args = started.pop((m.group(1) or m.group(2), m.group(3)), "") + m.group(4)
            out.append(("end", m.group(3), args, int(m.group(5))))
    return out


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
        s = Session(self, "--preview=none", "--timing=instant", f"--drive=C:{root}")
        s.wait_for(main_screen_shown)
        pid = s.pid()
        log = root / "trace"
        calls = "openat,open,fdatasync,fsync,syncfs,linkat,renameat,renameat2,write,close"
        strace = subprocess.Popen(["strace", "-f", "-qq", "-s", "256", "-o", str(log), "-p", str(pid),
                                   "-e", f"trace={calls}"],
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
        return events(log)

    def assert_durable_before(self, calls, message, names):
        """Each name appears only after its data is flushed, and the folder is flushed
        after the last name and before `message` is written."""
        flushed = set()    # descriptors of unnamed files whose data is on the disk
        written = set()    # descriptors whose writes have returned
        syncing = {}       # a file system flush begun: the descriptors written before it
        folders = set()    # descriptors of the capture folder opened for flushing
        named = []
        folder_flushed_after_last_name = False
        for when, name, args, result in calls:
            if when == "end" and name in ("openat", "open") and result >= 0:
                flushed.discard(result)  # a new file behind that number, not flushed yet
                written.discard(result)
                if "O_TMPFILE" not in args and "capture" in args and "O_DIRECTORY" in args:
                    folders.add(result)
            elif when == "end" and name == "close" and result == 0:
                flushed.discard(int(args))
                written.discard(int(args))
                folders.discard(int(args))
            elif when == "start" and name == "write" and message not in args:
                flushed.discard(int(args.split(",")[0]))  # what it writes is not flushed yet
            elif when == "end" and name == "write" and result >= 0:
                written.add(int(args.split(",")[0]))
            elif when == "end" and name == "fdatasync" and result == 0:
                flushed.add(int(args))
            elif when == "start" and name == "syncfs":
                syncing[args] = set(written)
            elif when == "end" and name == "syncfs":
                done = syncing.pop(args, set())
                if result == 0:
                    flushed |= done
            elif when == "start" and name == "linkat":
                fd = int(re.search(r'"/proc/self/fd/(\d+)"', args).group(1))
                self.assertIn(fd, flushed, f"data flushed before the name: {args}")
            elif when == "end" and name == "linkat" and result == 0:
                named.append(re.findall(r'"([^"]*)"', args)[-1])
                folder_flushed_after_last_name = False
            elif when == "end" and name == "fsync" and result == 0 and int(args) in folders:
                folder_flushed_after_last_name = True
            elif when == "start" and name == "write" and message in args:
                self.assertEqual(named, names, "the names, in the series' order")
                self.assertTrue(folder_flushed_after_last_name, "the folder is flushed before the message")
                return
        self.fail(f"{message!r} was never written")

    def test_data_before_each_name_and_the_folder_before_the_completion(self):
        root = temp_dir(self, "framegrab-durable-")
        (root / "capture").mkdir()
        calls = self.traced_series(3, root, "terminée")
        self.assert_durable_before(calls, "termin", ["dur001.pcx", "dur002.pcx", "dur003.pcx"])

    def test_a_long_series_names_its_files_in_order_each_after_its_flush(self):
        root = temp_dir(self, "framegrab-durable-")
        (root / "capture").mkdir()
        calls = self.traced_series(300, root, "terminée")
        self.assert_durable_before(calls, "termin", [f"dur{n:03d}.pcx" for n in range(1, 301)])

    def test_a_series_that_fails_still_flushes_the_files_it_counts_as_saved(self):
        """File k cannot be written (a folder has its name): the k - 1 before it are named and
        flushed, and none after it, though many were written while it failed."""
        for failing, count in ((3, 40), (100, 999)):
            with self.subTest(failing=failing):
                root = temp_dir(self, "framegrab-durable-")
                (root / "capture" / f"dur{failing:03d}.pcx").mkdir(parents=True)
                saved = failing - 1
                calls = self.traced_series(count, root, f"{saved} images enregistrées")
                before = [f"dur{n:03d}.pcx" for n in range(1, failing)]
                self.assert_durable_before(calls, f"{saved} images enregistr", before)
                self.assertEqual(sorted(p.name for p in (root / "capture").iterdir()),
                                 before + [f"dur{failing:03d}.pcx"], "nothing after it, nothing hidden")


if __name__ == "__main__":
    unittest.main()
