"""Headless targets only root can make: device nodes of the test's own (a null device, a
zero device, a block device, all in the test's folder) and a full disk (a one-page tmpfs,
mounted in a mount namespace of the test's own, for the records). Without root every case
here is skipped, and ctest reports the file as skipped rather than passed."""
import csv
import os
import re
import stat
import unittest

import launcher
from test_headless import bare_env
from test_headless_targets import HeadlessRun


def device_of(path):
    st = os.lstat(path)
    kind = "char" if stat.S_ISCHR(st.st_mode) else "block" if stat.S_ISBLK(st.st_mode) else "other"
    return kind, os.major(st.st_rdev), os.minor(st.st_rdev), stat.S_IMODE(st.st_mode)


@unittest.skipUnless(os.geteuid() == 0, "needs root: it makes device nodes and mounts a file system")
class AsRoot(HeadlessRun):
    def test_a_null_device_is_written_into_and_other_devices_are_refused(self):
        nodes = {"null": (stat.S_IFCHR, 1, 3), "zero": (stat.S_IFCHR, 1, 5), "loop": (stat.S_IFBLK, 7, 0)}
        for name, (kind, major, minor) in nodes.items():
            os.mknod(self.out / name, kind | 0o640, os.makedev(major, minor))
        before = {name: device_of(self.out / name) for name in nodes}
        for overwrite in ([], ["-y"]):
            for name, status, said in (("null", 0, b"1 frame saved to null"),
                                       ("zero", 1, b"zero: a character device, not a file; 0 frames saved"),
                                       ("loop", 1, b"loop: a block device, not a file; 0 frames saved")):
                with self.subTest(name=name, overwrite=overwrite):
                    done = self.run_fg("-o", name, "--format=png", *overwrite, status=status)
                    self.assertIn(said, done.stderr)
                    self.assertEqual({n: device_of(self.out / n) for n in nodes}, before)
                    self.assertEqual(self.names(), sorted(nodes))

    def test_records_on_a_full_disk_end_with_a_whole_line_and_the_failure_says_which_files_have_one(self):
        # The frames go to the test's folder, the records to a disk of one page, which a few
        # dozen lines fill; what the disk holds is copied out before its namespace goes.
        disk = self.root / "disk"
        disk.mkdir()
        copy = self.root / "copy"
        copy.mkdir()
        script = 'mount -t tmpfs -o size=4k tmpfs "$1" || exit 99; shift; "$@"; status=$?; cp -a "$0/." "$COPY/"; ' \
                 'exit $status'
        records = disk / "m.csv"
        env = dict(bare_env(self.home), COPY=str(copy))
        done = launcher.run(*self.fg_args("-o", "f%03d.pgm", "-n", "300", f"--metadata={records}"), status=1,
                            runner=("unshare", "-m", "--propagation", "private", "sh", "-c", script, disk, disk),
                            cwd=self.out, env=env, timeout=240)
        said = re.fullmatch(rb"framegrab: (.*): No space left on device \(the records stop after (f\d{3}\.pgm)\); "
                            rb"(\d+) frames saved\n", done.stderr)
        self.assertIsNotNone(said, done.stderr)
        self.assertEqual(said[1], str(records).encode())
        text = (copy / "m.csv").read_text()
        self.assertTrue(text.endswith("\n"), "the file ends with a whole line")
        rows = [r["file"] for r in csv.DictReader(text.splitlines())]
        self.assertGreater(len(rows), 10)
        self.assertEqual(rows, [f"f{n:03d}.pgm" for n in range(1, len(rows) + 1)])
        self.assertEqual(said[2].decode(), rows[-1])
        saved = int(said[3])
        self.assertGreater(saved, len(rows), "files named after the records stopped have none")
        self.assertEqual([n for n in self.names() if n.endswith(".pgm")],
                         [f"f{n:03d}.pgm" for n in range(1, saved + 1)])


if __name__ == "__main__":
    unittest.main()
