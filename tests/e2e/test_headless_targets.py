"""framegrab -o against what its names stand for: FIFOs, the null device and standard
output written into, never replaced; folders, devices and sockets refused before anything
is read; records that would land on a frame's file; runs started together; standard
streams closed at start; a low descriptor limit; names a terminal must not take as
commands. Each target is made in the test's own folder (a link to /dev/null or /dev/zero,
never the node itself), so that nothing outside it can be harmed."""
import csv
import io
import json
import os
import pty
import resource
import socket
import stat
import subprocess
import unittest

from PIL import Image

import launcher
import test_headless
from test_headless import HEIGHT, WIDTH, bare_env, read_terminal


def kind_of(path):
    """What a name is, without following it: 'link', 'fifo', 'socket', 'folder', 'file'."""
    mode = os.lstat(path).st_mode
    for test, name in ((stat.S_ISLNK, "link"), (stat.S_ISFIFO, "fifo"), (stat.S_ISSOCK, "socket"),
                       (stat.S_ISDIR, "folder"), (stat.S_ISREG, "file")):
        if test(mode):
            return name
    return "other"


class HeadlessRun(test_headless.HeadlessRun):
    def assert_picture(self, data):
        with Image.open(io.BytesIO(data)) as im:
            self.assertEqual((im.size, im.tobytes()), ((WIDTH, HEIGHT), self.picture))


class WrittenInto(HeadlessRun):
    def test_a_fifo_the_null_device_and_standard_output_are_written_into_and_stay_what_they_are(self):
        fifo = self.out / "f"
        os.mkfifo(fifo)
        os.symlink("/dev/null", self.out / "null")
        os.symlink("/dev/stdout", self.out / "so")
        for overwrite in ([], ["-y"]):
            # Each case: the name, whether standard output is a file the frame must reach.
            for name, to_file in (("f", False), ("null", False), ("/proc/self/fd/1", False), ("so", True),
                                  ("so", False)):
                with self.subTest(name=name, to_file=to_file, overwrite=overwrite):
                    reader = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)  # a reader, so the FIFO's open goes on
                    self.addCleanup(os.close, reader)
                    output = self.root / "stdout.png"
                    with open(output, "wb") as stdout:
                        done = self.run_fg("-o", name, "--format=png", *overwrite,
                                           stdout=stdout if to_file else subprocess.PIPE)
                    self.assertIn(f"1 frame saved to {name} in".encode(), done.stderr)
                    if name == "f":
                        self.assert_picture(os.read(reader, 1 << 20))
                    elif name != "null":
                        self.assert_picture(output.read_bytes() if to_file else done.stdout)
                    self.assertEqual([kind_of(self.out / n) for n in ("f", "null", "so")], ["fifo", "link", "link"])
                    self.assertEqual(os.readlink(self.out / "null"), "/dev/null")
                    self.assertEqual(self.names(), ["f", "null", "so"])

    def test_anything_else_is_refused_before_anything_is_read(self):
        os.mkdir(self.out / "d.png")
        os.symlink("/dev/zero", self.out / "z.png")
        listening = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.addCleanup(listening.close)
        listening.bind(str(self.out / "s.png"))
        os.mkdir(self.out / "img002.png")
        os.mkfifo(self.out / "pipe002.png")
        cases = [
            (["-o", "d.png"], b"d.png: a folder, not a file"),
            (["-o", "z.png"], b"z.png: a character device, not a file"),
            (["-o", "s.png"], b"s.png: a socket, not a file"),
            (["-o", "img%03d.png", "-n", "3"], b"img002.png: a folder, not a file"),
            # A series writes files: a FIFO takes the one frame of a single name.
            (["-o", "pipe%03d.png", "-n", "3"], b"pipe002.png: a FIFO, not a file: only a single -o name"),
        ]
        before = {name: kind_of(self.out / name) for name in self.names()}
        for args, said in cases:
            for overwrite in ([], ["-y"]):
                with self.subTest(args=args, overwrite=overwrite):
                    done = self.run_fg(*args, *overwrite, "--metadata=m.csv", status=1)
                    self.assertIn(said, done.stderr)
                    self.assertTrue(done.stderr.endswith(b"; 0 frames saved\n"), done.stderr)
                    # Nothing made, not even the records: the run stopped before the card.
                    self.assertEqual({name: kind_of(self.out / name) for name in self.names()}, before)
        self.assertEqual(os.readlink(self.out / "z.png"), "/dev/zero")


class Records(HeadlessRun):
    def records(self, name):
        with open(self.out / name, newline="") as f:
            return list(csv.DictReader(f))

    def test_records_on_one_of_the_runs_own_files_are_refused(self):
        (self.out / "sub").mkdir()
        (self.out / "rec2.csv").write_bytes(b"an earlier frame")
        os.link(self.out / "rec2.csv", self.out / "hard.csv")
        os.symlink("rec2.csv", self.out / "soft.csv")
        os.symlink("/dev/stdout", self.out / "so.csv")
        cases = [
            (["-o", "out.csv", "--format=png", "--metadata=out.csv"], b"out.csv"),
            (["-o", "sub/r%d.csv", "-n", "2", "--format=png", "--metadata=./sub/../sub/r2.csv"], b"sub/r2.csv"),
            (["-o", "rec%d.csv", "-n", "3", "--format=png", "-y", "--metadata=hard.csv"], b"rec2.csv"),
            (["-o", "rec%d.csv", "-n", "3", "--format=png", "-y", "--metadata=soft.csv"], b"rec2.csv"),
            (["-o", "-", "--format=pgm", "--metadata=so.csv"], b"standard output"),
        ]
        before = self.names()
        for args, frame_file in cases:
            with self.subTest(args=args):
                done = self.run_fg(*args, status=1)
                self.assertIn(b"that is where frames go (" + frame_file + b")", done.stderr)
                self.assertEqual(done.stdout, b"")
                self.assertEqual(self.names(), before)
                self.assertEqual(os.listdir(self.out / "sub"), [])
                self.assertEqual((self.out / "rec2.csv").read_bytes(), b"an earlier frame")

    def test_records_beside_the_runs_files_are_taken(self):
        # Outside the run's numbers, or a name that differs by case: another file.
        for records, frames in (("rec4.csv", ["rec1.csv", "rec2.csv", "rec3.csv"]),
                                ("REC2.csv", ["rec1.csv", "rec2.csv", "rec3.csv"])):
            with self.subTest(records=records):
                self.run_fg("-o", "rec%d.csv", "-n", "3", "--format=png", f"--metadata={records}")
                self.assertEqual([r["file"] for r in self.records(records)], frames)
                for name in frames:
                    self.assert_picture((self.out / name).read_bytes())
                for p in self.out.iterdir():
                    p.unlink()

    def test_json_records_are_strict_utf8_and_give_each_names_bytes_back(self):
        # Latin-1 names in a UTF-8 world: a folder, the files, the source.
        os.mkdir(os.fsencode(self.out) + b"/lat\xe9n1")
        source = os.fsencode(self.root) + b"/source\xfe.pgm"
        os.link(self.source, source)
        # Arguments as str carrying the bytes (surrogate escapes), which subprocess gives back.
        launcher.run(os.fsdecode(b"--source=" + source), "--timing=instant",
                     "-o", os.fsdecode(b"lat\xe9n1/img\xff%d.png"), "-n", "2", "--metadata=m.jsonl",
                     cwd=self.out, env=bare_env(self.home))
        lines = (self.out / "m.jsonl").read_bytes().splitlines()
        self.assertEqual(len(lines), 2)
        for n, line in enumerate(lines, 1):
            record = json.loads(line.decode("utf-8", errors="strict"))
            self.assertEqual(os.fsencode(record["file"]), b"lat\xe9n1/img\xff%d.png" % n)
            self.assertEqual(os.fsencode(record["source"]), source)
            with open(os.fsencode(self.out) + b"/" + os.fsencode(record["file"]), "rb") as frame:
                self.assert_picture(frame.read())


class RunsTogether(HeadlessRun):
    def test_runs_started_together_never_overwrite_each_other(self):
        # Started at once, each finds the names free; the first frame takes a PAL frame
        # time, so all three are past their check before any file is named. Whoever names
        # the first file owns the names: the others stop there, with nothing replaced.
        runs = [self.start_fg("-o", "img%03d.png", "-n", "25", f"--metadata=run{n}.csv", timing="pal",
                              stdout=subprocess.DEVNULL) for n in range(3)]
        results = []
        for run in runs:
            run.wait(timeout=120)
            # Which run wins is open: the statuses are checked together below, the rest here.
            _, err = run.finish(status=run.returncode)
            results.append((run.returncode, err))
        winners = [err for status, err in results if status == 0]
        self.assertEqual(len(winners), 1, results)
        self.assertIn(b"25 frames saved", winners[0])
        for status, err in results:
            if status != 0:
                self.assertEqual(status, 1, err)
                self.assertRegex(err, rb"img\d{3}\.png exists: not overwriting it \(-y replaces it\); 0 frames saved\n")
        frames = [f"img{n:03d}.png" for n in range(1, 26)]
        self.assertEqual([p for p in self.names() if not p.startswith("run")], frames)
        rows = []
        for records in self.out.glob("run*.csv"):
            with open(records, newline="") as f:
                rows += [r["file"] for r in csv.DictReader(f)]
        self.assertEqual(sorted(rows), frames, "each file recorded once, by the run that made it")
        for name in frames:
            with Image.open(self.out / name) as im:
                self.assertEqual(im.tobytes(), self.picture)


class StandardStreams(HeadlessRun):
    def shell(self, redirections, *args, status=0):
        """framegrab run by sh with its standard streams as `redirections` leave them."""
        line = 'exec "$@" ' + redirections
        return launcher.run(*self.fg_args(*args), status=status, runner=("/bin/sh", "-c", line, "sh"), cwd=self.out,
                            env=bare_env(self.home))

    def test_streams_closed_at_start_take_no_file_of_the_run(self):
        # Standard output closed: -o - fails as it did, and the records hold no frame.
        done = self.shell(">&-", "-o", "-", "--format=pgm", "--metadata=m.csv", status=1)
        self.assertIn(b"standard output: Bad file descriptor; 0 frames saved", done.stderr)
        self.assertEqual((self.out / "m.csv").read_bytes(), b"file,index,time_utc,seconds,source,timing,base,frame_id,"
                         b"frame_time,exposure_us,gain,dropped,reconnects,slots_missed,width,height,layout\n")
        (self.out / "m.csv").unlink()
        # All three closed: the records and the frame land where they are named.
        self.shell("<&- >&- 2>&-", "-o", "x.png", "--metadata=m.csv")
        self.assertEqual(self.names(), ["m.csv", "x.png"])
        with open(self.out / "m.csv", newline="") as f:
            self.assertEqual([r["file"] for r in csv.DictReader(f)], ["x.png"])
        self.assert_picture((self.out / "x.png").read_bytes())


class Names(HeadlessRun):
    def test_a_folder_named_with_a_percent_sign_is_written_as_image2_reads_it(self):
        (self.out / "100%").mkdir()
        done = self.run_fg("-o", "100%%/img%03d.png", "-n", "2")
        self.assertIn(b"2 frames saved to 100%/img001.png to 100%/img002.png", done.stderr)
        self.assertEqual(sorted(os.listdir(self.out / "100%")), ["img001.png", "img002.png"])
        done = self.run_fg("-o", "100%/img%03d.png", "-n", "2", status=2)
        self.assertIn(b"% is followed by", done.stderr)

    def test_control_characters_in_names_reach_a_terminal_escaped_and_a_pipe_as_they_are(self):
        # An OSC that would retitle the window, a C1 CSI that would clear the screen.
        name = "a\x1b]0;owned\x07\u009b2J\u00e9.png"
        escaped = b"a\\x1b]0;owned\\x07\\xc2\\x9b2J\xc3\xa9.png"
        for terminal in (False, True):
            with self.subTest(terminal=terminal):
                if terminal:
                    master, slave = pty.openpty()
                    try:
                        self.run_fg("-o", name, "-y", stderr=slave)
                    finally:
                        os.close(slave)
                    shown = read_terminal(master)
                    os.close(master)
                else:
                    shown = self.run_fg("-o", name, "-y").stderr
                if terminal:
                    self.assertIn(b"1 frame saved to " + escaped, shown)
                    self.assertNotIn(name.encode(), shown)
                else:
                    self.assertIn(b"1 frame saved to " + name.encode(), shown)
                self.assertEqual(self.names(), [name])


class DescriptorLimit(HeadlessRun):
    def test_a_low_descriptor_limit_slows_a_series_and_never_fails_it(self):
        for limit in (48, 64):
            with self.subTest(limit=limit):
                done = self.run_fg("-o", "f%03d.pgm", "-n", "300", "--metadata=f.csv",
                                   preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_NOFILE, (limit, limit)))
                self.assertIn(b"300 frames saved", done.stderr)
                self.assertEqual(len([n for n in self.names() if n.endswith(".pgm")]), 300)
                for p in self.out.iterdir():
                    p.unlink()


if __name__ == "__main__":
    unittest.main()
