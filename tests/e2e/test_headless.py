"""framegrab -o: headless capture with no terminal at all (stdin from /dev/null, no TERM),
files read back by Pillow, ffmpeg, ImageMagick and netpbm, records, refusals, signals and exit statuses."""
import csv
import json
import os
import pty
import select
import signal
import stat
import subprocess
import unittest

from PIL import Image

import launcher
from tmux_driver import Session, main_screen_shown, message_line, temp_dir, wait_until

WIDTH, HEIGHT = 512, 256


def source_picture():
    """Every level, and detail that a wrong row or column would break."""
    return bytes(((x * 3) ^ (y * 5)) & 0xFF for y in range(HEIGHT) for x in range(WIDTH))


def bare_env(home):
    """No TERM, no terminal: what cron or `env -i` gives."""
    env = {"PATH": "/usr/bin:/bin", "HOME": str(home), "XDG_RUNTIME_DIR": str(home)}
    for name in ("LSAN_OPTIONS", "ASAN_OPTIONS", "UBSAN_OPTIONS"):
        if name in os.environ:
            env[name] = os.environ[name]
    return env


def ffmpeg_grey(path):
    """ffmpeg's reading of a picture, as 8-bit grey. A PCX file is a palette picture to
    ffmpeg, whose conversion to grey would round: its red channel is the level."""
    rgb = str(path).endswith(".pcx")
    args = ["ffmpeg", "-v", "error", "-nostdin", "-i", str(path), "-f", "rawvideo", "-pix_fmt",
            "rgb24" if rgb else "gray", "pipe:1"]
    out = subprocess.run(args, capture_output=True, timeout=60, check=True).stdout
    return out[::3] if rgb else out


def pgm_raster(pgm):
    """The grey levels of a binary 8-bit PGM."""
    fields, at = [], 0
    while len(fields) < 4:
        while pgm[at:at + 1].isspace():
            at += 1
        start = at
        while not pgm[at:at + 1].isspace():
            at += 1
        fields.append(pgm[start:at])
    assert fields[0] == b"P5" and fields[3] == b"255", fields
    return pgm[at + 1:]


def magick_grey(path):
    """ImageMagick's reading of a picture, as 8-bit grey."""
    args = ["convert", str(path), "-depth", "8", "pgm:-"]
    return pgm_raster(subprocess.run(args, capture_output=True, timeout=60, check=True).stdout)


NETPBM_READERS = {".png": ["pngtopnm"], ".tif": ["tifftopnm"], ".tiff": ["tifftopnm"], ".pgm": ["pamtopnm"]}


def netpbm_grey(path):
    """netpbm's reading of a PNG, TIFF or PGM file, as 8-bit grey."""
    reader = NETPBM_READERS[path.suffix]
    with open(path, "rb") as picture:
        out = subprocess.run(reader, stdin=picture, capture_output=True, timeout=60, check=True).stdout
    return pgm_raster(out)


def read_terminal(master, wait=60):
    """What a pty's other side shows until every writer has closed it (or nothing comes for
    `wait` s)."""
    shown = b""
    while select.select([master], [], [], wait)[0]:
        try:
            chunk = os.read(master, 4096)
        except OSError:  # EIO: the last writer closed it
            break
        if not chunk:
            break
        shown += chunk
    return shown


# Reads one picture from its standard input and writes its grey levels.
PILLOW_READER = ("import io, sys; from PIL import Image; "
                 "im = Image.open(io.BytesIO(sys.stdin.buffer.read())); sys.stdout.buffer.write(im.tobytes())")


class HeadlessRun(unittest.TestCase):
    """A folder of the test's own with a home, an output folder and a source picture; and
    framegrab -o run there on that source. (No tests: the files of headless tests share it.)"""
    def setUp(self):
        self.root = temp_dir(self, "framegrab-headless-")
        self.home = self.root / "home"
        self.home.mkdir()
        self.out = self.root / "out"
        self.out.mkdir()
        self.picture = source_picture()
        self.source = self.root / "source.pgm"
        self.source.write_bytes(b"P5\n512 256\n255\n" + self.picture)

    def fg_args(self, *args, timing="instant"):
        return (f"--source={self.source}", f"--timing={timing}", *args)

    def run_fg(self, *args, timing="instant", status=0, **kw):
        return launcher.run(*self.fg_args(*args, timing=timing), status=status, cwd=self.out,
                            env=bare_env(self.home), **kw)

    def start_fg(self, *args, timing="instant", **kw):
        """framegrab started as run_fg runs it; its finish() checks how it ended."""
        return launcher.Run(self, *self.fg_args(*args, timing=timing), cwd=self.out, env=bare_env(self.home), **kw)

    def names(self):
        return sorted(p.name for p in self.out.iterdir())


class Headless(HeadlessRun):

    def test_every_format_reads_back_as_the_cards_picture_in_every_reader(self):
        for ext in ("png", "tif", "tiff", "pgm", "pcx"):
            with self.subTest(ext=ext):
                done = self.run_fg("-o", f"shot%03d.{ext}", "-n", "3")
                self.assertEqual(done.stdout, b"")
                self.assertIn(b"3 frames saved", done.stderr)
                self.assertEqual(self.names(), [f"shot00{n}.{ext}" for n in (1, 2, 3)])
                for name in self.names():
                    with Image.open(self.out / name) as im:
                        self.assertEqual((im.mode, im.size), ("L", (WIDTH, HEIGHT)), name)
                        self.assertEqual(im.tobytes(), self.picture, name)
                    self.assertEqual(ffmpeg_grey(self.out / name), self.picture, name)
                    self.assertEqual(magick_grey(self.out / name), self.picture, name)
                    if ext != "pcx":  # tests/interop holds PCX to netpbm
                        self.assertEqual(netpbm_grey(self.out / name), self.picture, name)
                    (self.out / name).unlink()

    def test_format_option_overrides_the_extension(self):
        self.run_fg("-o", "frame.dat", "--format=png")
        self.assertEqual((self.out / "frame.dat").read_bytes()[:8], b"\x89PNG\r\n\x1a\n")

    def test_start_number_and_width_name_the_files_as_image2_does(self):
        self.run_fg("-o", "a%d-%%.pgm", "-n", "2", "--start-number", "9")
        self.assertEqual(self.names(), ["a10-%.pgm", "a9-%.pgm"])

    def test_pcx_is_byte_for_byte_what_u_writes(self):
        (self.root / "capture").mkdir()
        s = Session(self, "--preview=none", "--timing=instant", f"--source={self.source}", f"--drive=C:{self.root}")
        s.wait_for(main_screen_shown)
        s.keys("m")  # U saves the frame last read
        s.wait_for(lambda r: not main_screen_shown(r), what="the preview")
        s.keys("x")
        s.wait_for_text("Visualisation terminée.")
        s.keys("u")
        s.wait_for_text("Entrer les 3 premieres lettres")
        s.type("img")
        s.keys("Enter")
        s.wait_for_text("Enregistrement de l'image dans C:/capture/ terminée.")
        self.run_fg("-o", "one.pcx")
        self.assertEqual((self.out / "one.pcx").read_bytes(), (self.root / "capture" / "img001.pcx").read_bytes())

    def test_refusal_to_overwrite_keeps_the_old_bytes_and_acquires_nothing(self):
        old = self.out / "img002.png"
        old.write_bytes(b"earlier capture")
        (self.out / "img004.png").write_bytes(b"not this run's")
        done = self.run_fg("-o", "img%03d.png", "-n", "3", "--metadata=run.csv", status=1)
        self.assertIn(b"img002.png exists", done.stderr)
        self.assertIn(b"0 frames saved", done.stderr)
        self.assertEqual(self.names(), ["img002.png", "img004.png"])
        self.assertEqual(old.read_bytes(), b"earlier capture")
        (self.out / "img004.png").unlink()
        # -y replaces it whole, with the permission bits it had.
        old.chmod(0o640)
        self.run_fg("-o", "img%03d.png", "-n", "3", "-y")
        self.assertEqual(stat.S_IMODE(old.stat().st_mode), 0o640)
        with Image.open(old) as im:
            self.assertEqual(im.tobytes(), self.picture)

    def test_names_are_host_names_as_typed_matched_exactly(self):
        # Each case: the files there before, the run, the files it must have made; the files
        # there before stay as they were, and every record names a file that exists.
        cases = [
            ({"frame.png": b"earlier"}, ["-o", "FRAME.png", "-y"], ["FRAME.png"], b"1 frame saved to FRAME.png"),
            ({}, ["-o", "photo\u20ac.png"], ["photo\u20ac.png"], "1 frame saved to photo\u20ac.png".encode()),
            ({}, ["-o", "\u5199\u771f.png"], ["\u5199\u771f.png"], "1 frame saved to \u5199\u771f.png".encode()),
            ({"IMG2.PNG": b"earlier"}, ["-o", "img%d.png", "-n", "3", "-y"], ["img1.png", "img2.png", "img3.png"],
             b"3 frames saved"),
            ({"S\u00c9RIE002.png": b"earlier"}, ["-o", "s\u00e9rie%03d.png", "-n", "3"],
             ["s\u00e9rie001.png", "s\u00e9rie002.png", "s\u00e9rie003.png"], b"3 frames saved"),
        ]
        for before, args, made, said in cases:
            with self.subTest(args=args):
                for p in self.out.iterdir():
                    p.unlink()
                for name, content in before.items():
                    (self.out / name).write_bytes(content)
                done = self.run_fg(*args, "--metadata=m.csv")
                self.assertIn(said, done.stderr)
                self.assertEqual(self.names(), sorted([*before, *made, "m.csv"]))
                for name, content in before.items():
                    self.assertEqual((self.out / name).read_bytes(), content, name)
                for name in made:
                    with Image.open(self.out / name) as im:
                        self.assertEqual(im.tobytes(), self.picture, name)
                self.assertEqual([r["file"] for r in self.records(self.out / "m.csv")], made)

    def test_an_existing_record_file_is_refused_too(self):
        (self.out / "run.jsonl").write_text("old\n")
        self.run_fg("-o", "x.png", "--metadata=run.jsonl", status=1)
        self.assertEqual(self.names(), ["run.jsonl"])
        self.assertEqual((self.out / "run.jsonl").read_text(), "old\n")

    def test_a_missing_folder_is_refused_before_anything_is_made(self):
        done = self.run_fg("-o", "nowhere/img%03d.png", "-n", "2", status=1)
        self.assertIn(b"nowhere: no such folder", done.stderr)
        self.assertFalse((self.out / "nowhere").exists())

    def records(self, path):
        if path.suffix == ".csv":
            with open(path, newline="") as f:
                return list(csv.DictReader(f))
        return [json.loads(line) for line in path.read_text().splitlines()]

    def test_metadata_rows_match_the_files(self):
        for name in ("run.csv", "run.jsonl"):
            with self.subTest(name=name):
                self.run_fg("--card=sim:0x280", "-o", "p%02d.pgm", "-n", "4", f"--metadata={name}")
                rows = self.records(self.out / name)
                self.assertEqual([r["file"] for r in rows], [f"p0{n}.pgm" for n in range(1, 5)])
                self.assertEqual([int(r["index"]) for r in rows], [1, 2, 3, 4])
                for row in rows:
                    self.assertTrue((self.out / row["file"]).is_file())
                    self.assertRegex(row["time_utc"], r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$")
                    self.assertEqual((row["source"], row["timing"], int(row["base"])),
                                     (str(self.source), "instant", 0x280))
                seconds = [float(r["seconds"]) for r in rows]
                self.assertEqual(seconds, sorted(seconds))
                for p in self.out.iterdir():
                    p.unlink()

    def test_standard_output_pipes_one_frame_into_a_reader(self):
        for fmt in ("png", "tiff", "pgm", "pcx"):
            with self.subTest(fmt=fmt):
                fg = launcher.Run(self, f"--source={self.source}", "--timing=instant", "-o", "-", f"--format={fmt}",
                                  stdout=subprocess.PIPE, cwd=self.out, env=bare_env(self.home))
                reader = subprocess.run(["/usr/bin/python3", "-c", PILLOW_READER], stdin=fg.stdout,
                                        capture_output=True, timeout=60)
                fg.stdout.close()
                fg.finish()
                self.assertEqual(reader.stdout, self.picture)
                self.assertEqual(self.names(), [])

    def test_a_stop_signal_leaves_only_whole_files_and_their_records(self):
        for signo in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
            with self.subTest(signal=signo.name):
                records = self.out / "run.jsonl"
                fg = launcher.Run(self, f"--source={self.source}", "--timing=pal", "-o", "f%06d.png", "-n", "1000000",
                                  f"--metadata={records}", stdout=subprocess.DEVNULL, cwd=self.out,
                                  env=bare_env(self.home))
                wait_until(lambda: records.exists() and records.read_text().count("\n") >= 3,
                           "three frames saved", timeout=120)
                fg.send_signal(signo)
                _, err = fg.finish(status=128 + signo)
                self.assertIn(b"frames saved", err)
                files = [r["file"] for r in self.records(records)]
                self.assertEqual(sorted(p.name for p in self.out.iterdir() if p.name != "run.jsonl"), files)
                for name in files:
                    with Image.open(self.out / name) as im:
                        self.assertEqual(im.tobytes(), self.picture, name)
                for p in self.out.iterdir():
                    p.unlink()

    def test_interval_spaces_the_acquisitions_on_the_real_clock(self):
        # That each start is counted from the run's, without drift, is held on a stepped
        # clock (unit test CaptureLoop); here the real run at PAL timing: no frame starts
        # before its time, and the run is not held up for long, however loaded the machine.
        interval, count = 0.1, 11
        self.run_fg("-o", "t%02d.pgm", "-n", str(count), f"--interval={interval}", "--metadata=t.csv", timing="pal")
        seconds = [float(r["seconds"]) for r in self.records(self.out / "t.csv")]
        self.assertEqual(len(seconds), count)
        for k, at in enumerate(seconds):
            self.assertGreaterEqual(at - k * interval, -0.001, f"frame {k + 1} started early: {seconds}")
        self.assertLess(seconds[-1], (count - 1) * interval + 10, f"the run was held up: {seconds}")

    def test_progress_line_and_summary_on_a_terminal_stderr(self):
        for quiet in (False, True):
            with self.subTest(quiet=quiet):
                master, slave = pty.openpty()
                try:
                    fg = launcher.Run(self, f"--source={self.source}", "--timing=instant", "-o", "q%03d.pgm",
                                      "-n", "20", "-y", *(["-q"] if quiet else []), stdout=subprocess.DEVNULL,
                                      stderr=slave, cwd=self.out, env=bare_env(self.home))
                    os.close(slave)
                    shown = read_terminal(master)
                    fg.finish()  # its stderr, on the pty, is what the assertions below hold to
                finally:
                    os.close(master)
                if quiet:
                    self.assertEqual(shown, b"")
                else:
                    self.assertIn(b"frame 20 / 20", shown)
                    self.assertRegex(shown, rb"20 frames saved to q001\.pgm to q020\.pgm in [0-9.]+ s "
                                            rb"\([0-9.]+ s of it opening the source\)\r?\n$")

    def test_bad_command_lines_exit_2_and_make_nothing(self):
        cases = [
            (["-o", "a%d%d.png", "-n", "2"], b"%d twice"),
            (["-o", "a%s.png"], b"% is followed by"),
            (["-o", "x.png", "--interval=-1"], b"--interval"),
            (["-o", "x.png", "--interval=abc"], b"--interval"),
            (["-o", "-", "-n", "2", "--format=png"], b"-n must be 1"),
            (["-o", "-"], b"needs --format"),
            (["-o", "x.bmp"], b"format is not known"),
            (["-o", "x.png", "--format=jpeg"], b"--format must be"),
            (["-o", "x.png", "-n", "3"], b"needs %d"),
            (["-o", "x%d.png", "-n", "0"], b"--count"),
            (["-o", "x.png", "--metadata=run.txt"], b".csv or .jsonl"),
            (["-o", "shots/"], b"file name"),
            (["-o", "d%d/x.png"], b"not in a folder"),
            (["-n", "3"], b"go with -o"),
            (["-o"], b"requires an argument"),
            (["-o", "ov.png", "--format=tiff", "-y"], b"'ov.png' names a png file, but --format=tiff"),
            (["-o", "x.png", "--monitor=window"], b"-o opens no window"),
            (["-o", "x.png", "--preview=window"], b"-o shows no preview"),
        ]
        for args, said in cases:
            with self.subTest(args=args):
                done = self.run_fg(*args, status=2)
                self.assertIn(said, done.stderr)
                self.assertEqual(done.stderr.count(b"\n"), 1, done.stderr)
                self.assertEqual(self.names(), [])

    def test_a_file_that_fails_ends_the_run_with_only_the_files_before_it_named_and_recorded(self):
        # A name one byte longer than the file system takes makes that file fail, and only
        # when it is written, while the files after it are read out and in flight: none of
        # them may get a name or a record. The name grows by a digit at 10 and at 100.
        name_max = os.pathconf(self.out, "PC_NAME_MAX")
        for start, failing, count in ((8, 10, 40), (1, 100, 300)):
            with self.subTest(failing=failing):
                prefix = "f" * (name_max + 1 - len(f"{failing}.pgm"))
                done = self.run_fg("-o", f"{prefix}%d.pgm", "-n", str(count), "--start-number", str(start),
                                   "--metadata=f.csv", status=1)
                self.assertIn(f"{prefix}{failing}.pgm: ".encode(), done.stderr)
                self.assertIn(f"; {failing - start} frames saved\n".encode(), done.stderr)
                before = [f"{prefix}{n}.pgm" for n in range(start, failing)]
                self.assertEqual(self.names(), sorted(["f.csv", *before]))
                self.assertEqual([r["file"] for r in self.records(self.out / "f.csv")], before)
                for p in self.out.iterdir():
                    p.unlink()

    def test_a_card_that_stops_answering_says_how_many_were_saved(self):
        done = self.run_fg("--card=sim:fail-after=2", "-o", "f%d.pgm", "-n", "5", "--metadata=f.csv", status=1)
        self.assertIn(b"no answer from the card", done.stderr)
        self.assertIn(b"2 frames saved", done.stderr)
        self.assertEqual(self.names(), ["f.csv", "f1.pgm", "f2.pgm"])
        self.assertEqual([r["file"] for r in self.records(self.out / "f.csv")], ["f1.pgm", "f2.pgm"])


ISA_HARNESS = os.environ.get("ISA_HARNESS")


@unittest.skipUnless(ISA_HARNESS, "the port-trapping harness is built on x86-64 Linux only")
class RealCard(unittest.TestCase):
    """--card=isa, run unmodified under the harness that serves its port instructions."""

    def test_a_frame_of_the_real_card_saved_headless(self):
        root = temp_dir(self, "framegrab-headless-isa-")
        out = root / "out"
        out.mkdir()
        # Whoever framegrab becomes once it has its ports must be able to save there.
        os.chmod(root, 0o755)
        os.chmod(out, 0o777)
        launcher.run("--card=isa", "-o", str(out / "isa%d.png"), f"--metadata={out / 'isa.jsonl'}",
                     runner=[ISA_HARNESS], cwd=root, env=bare_env(root), timeout=300)
        with Image.open(out / "isa1.png") as im:
            expected = bytes((x + 2 * y) & 0xFF for y in range(HEIGHT) for x in range(WIDTH))  # its frame 0
            self.assertEqual(im.tobytes(), expected)
        record = json.loads((out / "isa.jsonl").read_text())
        self.assertEqual((record["source"], record["timing"], record["base"]), ("isa", "card", 768))


class Interactive(unittest.TestCase):
    """--format makes U and A write that format, with the same messages."""

    def test_u_and_a_write_png_with_the_extension_following(self):
        root = temp_dir(self, "framegrab-format-")
        (root / "capture").mkdir()
        picture = source_picture()
        source = root / "source.pgm"
        source.write_bytes(b"P5\n512 256\n255\n" + picture)
        s = Session(self, "--preview=none", "--timing=instant", "--format=png", f"--source={source}",
                    f"--drive=C:{root}")
        s.wait_for(main_screen_shown)
        s.keys("A")
        s.wait_for_text("Entrer le nombre d'images a enregistrer")
        s.type("2")
        s.keys("Enter")
        s.wait_for_text("Entrer les 3 premieres lettres")
        s.type("abc")
        s.keys("Enter")
        s.wait_for_text("Enregistrement de 2 images dans C:/capture/ [y/n]?")
        s.keys("y")
        rows = s.wait_for(lambda r: "terminée" in message_line(r), what="the completion message")
        self.assertEqual(message_line(rows), "Enregistrement de 2 images dans C:/capture/ terminée.")
        s.keys("U")
        s.wait_for_text("Entrer les 3 premieres lettres")
        s.type("abc")
        s.keys("Enter")
        s.wait_for_text("Enregistrement de l'image dans C:/capture/ terminée.")
        names = sorted(p.name for p in (root / "capture").iterdir())
        self.assertEqual(names, ["abc001.png", "abc002.png"])  # U started again at 1
        for name in names:
            with Image.open(root / "capture" / name) as im:
                self.assertEqual((im.format, im.mode, im.tobytes() == picture), ("PNG", "L", True), name)


class NaturalOrder(unittest.TestCase):
    def test_a_folder_source_plays_a2_before_a10(self):
        root = temp_dir(self, "framegrab-natural-")
        folder = root / "frames"
        folder.mkdir()
        levels = {"a1.pgm": 10, "a2.pgm": 20, "a10.pgm": 100, "a9.pgm": 90}
        for name, level in levels.items():
            (folder / name).write_bytes(b"P5\n512 256\n255\n" + bytes([level]) * (WIDTH * HEIGHT))
        launcher.run(f"--source={folder}", "--timing=instant", "-o", "n%d.pgm", "-n", "4", cwd=root, env=bare_env(root))
        seen = []
        for n in range(1, 5):
            with Image.open(root / f"n{n}.pgm") as im:
                seen.append(im.getpixel((0, 0)))
        # The folder plays from wherever the card's clock stands: a rotation of the order.
        order = [10, 20, 90, 100]
        start = order.index(seen[0])
        self.assertEqual(seen, [order[(start + k) % 4] for k in range(4)])


if __name__ == "__main__":
    unittest.main()
