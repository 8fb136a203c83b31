"""--list-sources and --list-settings through the real binary, in both forms: Aravis's
simulated cameras, each with a serial of the test's own, alone in a network namespace of
the test's own (where every discovery broadcast stays), and the V4L2 test device are found
as they report themselves; each genicam form opens the camera it names when several
answer; a camera's features read as Aravis reads them, the device's controls and formats,
and a file's and a stream's facts as ffprobe reads them; a camera another program still
controls is waited for, then taken or refused."""
import json
import os
import pathlib
import pty
import subprocess
import unittest
import uuid

from file_server import serve_folder
from net_namespace import net_namespace
from tmux_driver import FRAMEGRAB, temp_dir, wait_until
from v4l2_test_device import DEVICE, device_env

PEER = pathlib.Path(__file__).parent / "peers" / "aravis_peer.py"
SOURCES = ["kind", "id", "address", "vendor", "model", "serial", "driver", "formats"]
SETTINGS = ["name", "type", "value", "minimum", "maximum", "step", "unit", "choices", "access", "about"]


LISTS = {"formats", "choices"}
NUMBERS = {"minimum", "maximum", "step"}


def field(column, text):
    """A tab-separated field as JSON would hold it."""
    if column in LISTS:
        return text.split("|") if text else []
    if column in NUMBERS:
        return float(text) if text else None
    return text


def tab_separated(text, columns):
    """The rows of a tab-separated list, after checking its header, as JSON would hold them."""
    lines = text.splitlines()
    assert lines and lines[0].split("\t") == columns, lines[:1]
    rows = [line.split("\t") for line in lines[1:]]
    assert all(len(row) == len(columns) for row in rows), rows
    return [{column: field(column, value) for column, value in zip(columns, row)} for row in rows]


def json_lines(text):
    return [json.loads(line) for line in text.splitlines()]


class Listing:
    """framegrab's listing in both forms, checked to say the same; run by `runner`."""

    def lists(self, columns, *args, env=None, runner=()):
        def run(*more):
            command = [*runner, "env", *(f"{k}={v}" for k, v in (env or {}).items()), FRAMEGRAB, *args, *more]
            result = subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=120,
                                    cwd=self.root)
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertEqual(result.stderr, "", "stderr is no terminal: an empty list goes unsaid")
            return result.stdout
        rows = json_lines(run("--json"))
        self.assertEqual(rows, tab_separated(run(), columns), "both forms say the same")
        self.assertTrue(all(list(row) == columns for row in rows), rows)
        return rows


class FakeCamera:
    """arv-fake-gv-camera in the namespace, on the interface of `address`, with a serial of its own."""

    def __init__(self, test, namespace, address, serial):
        self.test, self.namespace, self.address, self.serial = test, namespace, address, serial
        self.id = f"Aravis-Fake-{serial}"  # vendor-model-serial, as discovery names it
        # Killed with the test process if that dies first.
        process = subprocess.Popen(
            namespace.command(["setpriv", "--pdeathsig", "KILL", "arv-fake-gv-camera-0.8", "-i", address,
                               "-s", serial]),
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        test.addCleanup(lambda: (process.terminate(), process.wait(timeout=30)))
        wait_until(lambda: self.answers(), f"the camera at {address} to answer", timeout=30)

    def peer(self, *args):
        return subprocess.run(self.namespace.command(["/usr/bin/python3", PEER, *args]), stdin=subprocess.DEVNULL,
                              capture_output=True, text=True, timeout=60)

    def answers(self):
        result = self.peer("features", self.address, "DeviceID")
        return result.returncode == 0 and json.loads(result.stdout)["DeviceID"]["value"] == self.serial

    def features(self, *names):
        """As Aravis reads them; fails if the camera that answers is not this one."""
        result = self.peer("features", self.address, "DeviceID", *names)
        self.test.assertEqual(result.returncode, 0, result.stderr)
        found = json.loads(result.stdout)
        self.test.assertEqual(found.pop("DeviceID")["value"], self.serial, f"the camera at {self.address}")
        return found


def serial():
    """A serial of letters alone, so that IDs sort alike by letter and in natural order."""
    return "".join(chr(ord("A") + int(digit, 16)) for digit in uuid.uuid4().hex[:10])


class Cameras(Listing, unittest.TestCase):
    """Two cameras on the namespace's loopback, at two addresses of its own."""

    def setUp(self):
        self.root = temp_dir(self, "framegrab-discovery-")
        self.namespace = net_namespace(self)
        subprocess.run(self.namespace.command(["ip", "addr", "add", "127.0.0.2/8", "dev", "lo"]), check=True,
                       capture_output=True)
        # The first by its ID is not on 127.0.0.1, so that "the first found" is not the
        # first address by chance.
        first, second = sorted(serial() for _ in range(2))
        self.cameras = [FakeCamera(self, self.namespace, "127.0.0.2", first),
                        FakeCamera(self, self.namespace, "127.0.0.1", second)]

    def run_fg(self, *args, status, env=None):
        command = self.namespace.command(["env", *(f"{k}={v}" for k, v in (env or {}).items()), FRAMEGRAB, *args])
        result = subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=120,
                                cwd=self.root)
        self.assertEqual(result.returncode, status, result.stderr)
        return result

    def test_list_sources_finds_every_camera_and_the_test_device_as_they_report_themselves(self):
        rows = self.lists(SOURCES, "--list-sources", env=device_env(), runner=self.namespace.command([]))
        reported = json.loads(self.cameras[0].peer("devices").stdout)
        self.assertEqual(sorted(c["serial"] for c in reported), [c.serial for c in self.cameras], "only ours answer")
        expected = [{"kind": "genicam", "id": c["id"], "address": c["address"], "vendor": c["vendor"],
                     "model": c["model"], "serial": c["serial"], "driver": c["protocol"], "formats": []}
                    for c in sorted(reported, key=lambda c: c["id"])]
        expected.append({"kind": "v4l2", "id": DEVICE, "address": "platform:fake_v4l2", "vendor": "",
                         "model": "framegrab test camera", "serial": "", "driver": "fake_v4l2",
                         "formats": ["gray 512x256"]})
        self.assertEqual(rows, expected)

    def test_each_genicam_form_opens_the_camera_it_names_when_several_answer(self):
        first, second = self.cameras
        cases = [("genicam", first), (f"genicam:{second.id}", second), (f"genicam:{first.id}", first),
                 (f"genicam:{second.address}", second), (f"genicam:{first.address}", first)]
        for gain, (source, camera) in enumerate(cases, 1):
            with self.subTest(source):
                self.run_fg(f"--source={source},GainRaw={gain}", "-o", "frame.pgm", "-y", "-q", status=0)
                self.assertEqual(camera.features("GainRaw")["GainRaw"]["value"], str(gain))
                other = second if camera is first else first
                self.assertNotEqual(other.features("GainRaw")["GainRaw"]["value"], str(gain), "the other one")

    def test_list_settings_shows_a_cameras_features_as_aravis_reads_them(self):
        camera = self.cameras[1]
        self.run_fg(f"--source=genicam:{camera.id},GainRaw=3,PixelFormat=Mono16,ExposureTimeAbs=20000.5", "-o",
                    "frame.pgm", status=0)
        rows = {row["name"]: row for row in self.lists(SETTINGS, f"--source=genicam:{camera.id}", "--list-settings",
                                                       runner=self.namespace.command([]))}
        self.assertEqual(rows["DeviceID"]["value"], camera.serial)
        names = ["Width", "PixelFormat", "GainRaw", "ExposureTimeAbs", "AcquisitionFrameRate", "TestBoolean"]
        for name, aravis in camera.features(*names).items():
            with self.subTest(name):
                row = rows[name]
                self.assertEqual(row["value"], aravis["value"])
                boolean = ["false", "true"] if name == "TestBoolean" else []
                self.assertEqual(row["choices"], aravis.get("choices", boolean))
                self.assertEqual((row["minimum"], row["maximum"]),
                                 (aravis.get("minimum"), aravis.get("maximum")))
        # Types as GenICam has them; GainRaw and AcquisitionFrameRate lie outside Root.
        types = {"PixelFormat": "enumeration", "GainRaw": "integer", "ExposureTimeAbs": "float",
                 "TestBoolean": "boolean", "TriggerSoftware": "command", "DeviceID": "string"}
        self.assertEqual({name: rows[name]["type"] for name in types}, types)
        self.assertEqual((rows["DeviceID"]["access"], rows["TriggerSoftware"]["access"]), ("ro", "wo"))

    def test_a_camera_another_program_controls_is_waited_for_then_taken_or_refused(self):
        camera = self.cameras[1]

        def held(mode, milliseconds):
            holder = subprocess.Popen(self.namespace.command(["/usr/bin/python3", PEER, mode, camera.address,
                                                              str(milliseconds)]),
                                      stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
            self.addCleanup(holder.wait, 60)
            self.addCleanup(holder.stdout.close)
            self.addCleanup(holder.stdin.close)
            self.assertEqual(holder.stdout.readline(), "held\n")
            return holder

        # An earlier run killed without letting go: taken once the camera's timeout has run
        # out, longer than Aravis's own attempts at the opening.
        held("abandon", 8000).wait(timeout=60)
        result = self.run_fg(f"--source=genicam:{camera.address}", "-o", "frame.pgm", status=0)
        notice = (f"framegrab: genicam:{camera.address}: another program holds the camera's control (an earlier run "
                  "that did not let go?): waiting up to 8.0 s, the camera's heartbeat timeout, for it to let go\n")
        self.assertEqual(result.stderr.count(notice), 1, result.stderr)
        self.assertTrue((self.root / "frame.pgm").exists())
        # A program that keeps it (its heartbeat comes every second): refused once the wait
        # is over, with Aravis's reason.
        held("hold", 3000)
        result = self.run_fg(f"--source=genicam:{camera.address}", "-o", "again.pgm", status=1)
        self.assertIn("waiting up to 3.0 s", result.stderr)
        self.assertIn(f"cannot use the source genicam:{camera.address}: another program controls the camera, still "
                      "after 3.0 s (its heartbeat timeout): ", result.stderr)
        self.assertEqual(result.stderr.count("\n"), 2, result.stderr)
        self.assertFalse((self.root / "again.pgm").exists())


class NothingToFind(unittest.TestCase):
    """A network of the test's own where no camera answers."""

    def setUp(self):
        self.root = temp_dir(self, "framegrab-nothing-")
        self.namespace = net_namespace(self)

    def list_sources(self, *args, env=None, stderr=subprocess.PIPE):
        command = self.namespace.command(["env", *(f"{k}={v}" for k, v in (env or {}).items()), FRAMEGRAB,
                                          "--list-sources", *args])
        return subprocess.run(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=stderr, text=True,
                              timeout=120)

    def test_an_empty_list_is_a_whole_answer_said_in_words_to_a_terminal(self):
        for args, stdout in [((), "\t".join(SOURCES) + "\n"), (("--json",), "")]:
            with self.subTest(args):
                result = self.list_sources(*args)
                self.assertEqual((result.returncode, result.stdout, result.stderr), (0, stdout, ""))
        controller, terminal = pty.openpty()
        with os.fdopen(controller, "rb") as said:
            result = self.list_sources(stderr=terminal)
            os.close(terminal)
            self.assertEqual(result.returncode, 0)
            self.assertEqual(said.read1(4096).decode(), "framegrab: found no source: no GenICam camera answers, and "
                                                        "/dev holds no V4L2 capture device\r\n")

    def test_a_device_that_cannot_be_opened_is_named_and_the_list_is_not_whole(self):
        result = self.list_sources(env=device_env(denied=1))
        self.assertEqual((result.returncode, result.stdout), (1, "\t".join(SOURCES) + "\n"))
        self.assertEqual(result.stderr, f"framegrab: cannot look at {DEVICE}: Permission denied\n")


class Settings(Listing, unittest.TestCase):
    """Sources that need no network: nothing here looks for cameras."""

    def setUp(self):
        self.root = temp_dir(self, "framegrab-settings-")

    def make(self, name, *ffmpeg_args):
        path = self.root / name
        subprocess.run(["ffmpeg", "-v", "error", *ffmpeg_args, str(path)], check=True, stdin=subprocess.DEVNULL)
        return path

    def test_a_files_and_a_streams_facts_are_what_ffprobe_reads(self):
        # Its index first, for a server that cannot send a part of a file (no Range).
        clip = self.make("clip.mp4", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=30", "-frames:v", "60",
                         "-c:v", "mpeg4", "-pix_fmt", "yuv420p", "-movflags", "+faststart")
        deep = self.make("deep.png", "-f", "lavfi", "-i", "testsrc=size=64x48", "-frames:v", "1",
                         "-pix_fmt", "gray16be")
        pcx = self.make("grey.pcx", "-f", "lavfi", "-i", "testsrc=size=40x30", "-frames:v", "1", "-pix_fmt", "gray")
        port = serve_folder(self, self.root).server_address[1]
        for source, path in [(clip, clip), (deep, deep), (pcx, pcx), (f"http://127.0.0.1:{port}/clip.mp4", clip)]:
            with self.subTest(str(source)):
                probe = json.loads(subprocess.run(
                    ["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_streams", "-show_format", "-of", "json",
                     str(path)], check=True, capture_output=True, text=True).stdout)
                stream = probe["streams"][0]
                rows = {row["name"]: row for row in self.lists(SETTINGS, f"--source={source}", "--list-settings")}
                self.assertTrue(all(row["access"] == "ro" for row in rows.values()))
                self.assertEqual(rows["size"]["value"], f"{stream['width']}x{stream['height']}")
                self.assertEqual(rows["pixel_format"]["value"], stream["pix_fmt"])
                self.assertEqual(rows["codec"]["value"], stream["codec_name"])
                if path == clip:
                    self.assertEqual(rows["rate"]["value"], "30")
                    self.assertAlmostEqual(float(rows["duration"]["value"]), float(probe["format"]["duration"]),
                                           places=3)
                else:
                    self.assertNotIn("rate", rows, "a single picture has no rate of its own")
                if source == path:
                    self.assertEqual(rows["pictures"]["value"], stream.get("nb_frames", "1"))

    def test_the_chart_and_a_folder_are_listed_as_the_card_plays_them(self):
        folder = self.root / "shots"
        folder.mkdir()
        for n in range(3):
            self.make(f"shots/s{n}.png", "-f", "lavfi", "-i", "testsrc=size=32x32", "-frames:v", "1")
        (folder / ".hidden").write_text("not a picture")
        cases = [(["--source=test"], {"size": "512x256", "pixel_format": "gray", "rate": "25"}),
                 (["--source=test", "--timing=ntsc"], {"size": "512x256", "pixel_format": "gray", "rate": "29.97"}),
                 (["--source=test", "--timing=instant"], {"size": "512x256", "pixel_format": "gray", "rate": ""}),
                 ([f"--source={folder}"], {"pictures": "3", "rate": "25"})]
        for args, facts in cases:
            with self.subTest(args):
                rows = self.lists(SETTINGS, *args, "--list-settings")
                self.assertEqual({row["name"]: row["value"] for row in rows}, facts)

    def test_the_test_devices_controls_and_formats(self):
        for fourcc, input_format, about in [("GREY", "gray", "GREY (GREY)"), ("YUYV", "yuyv422", "YUYV (YUYV)"),
                                            ("MJPG", "mjpeg", "MJPG (MJPG, compressed)")]:
            with self.subTest(fourcc):
                rows = self.lists(SETTINGS, f"--source=v4l2:{DEVICE}", "--list-settings",
                                  env=device_env(format=fourcc, size="640x480"))
                # The driver's class headings are no controls; a menu's gaps no choices.
                self.assertEqual([row["name"] for row in rows],
                                 ["brightness", "white_balance_automatic", "gain", "power_line_frequency", "sharpness",
                                  "auto_exposure", "exposure_time_absolute", "pixel_rate", "input_format"])
                by_name = {row["name"]: row for row in rows}
                self.assertEqual(by_name["input_format"],
                                 {"name": "input_format", "type": "format", "value": input_format, "minimum": None,
                                  "maximum": None, "step": None, "unit": "", "choices": ["640x480"], "access": "",
                                  "about": about})
                self.assertEqual(by_name["auto_exposure"]["choices"], ["Manual Mode", "Aperture Priority Mode"])
                self.assertEqual(by_name["auto_exposure"]["value"], "Aperture Priority Mode")
                self.assertEqual(by_name["sharpness"]["step"], 2)
                self.assertEqual(by_name["brightness"]["about"], "Brightness (default 0)")
                self.assertEqual((by_name["exposure_time_absolute"]["access"], by_name["pixel_rate"]["access"]),
                                 ("rw inactive", "ro"))

    def test_what_cannot_be_listed_is_refused_with_the_reason(self):
        env = dict(os.environ, **device_env())
        cases = [
            (f"v4l2:{DEVICE},gain=3", f"--list-settings shows v4l2:{DEVICE},gain=3 as it is: give it without its "
                                      "settings (they would change the source first)"),
            ("v4l2:", "cannot use the source v4l2:: v4l2: needs the device"),
            (str(self.root / "none.png"), f"cannot use the source {self.root / 'none.png'}: No such file or directory"),
            ("gopher://x", "gopher is not a kind of stream framegrab opens"),
        ]
        for source, reason in cases:
            with self.subTest(source):
                result = subprocess.run([FRAMEGRAB, f"--source={source}", "--list-settings"], stdin=subprocess.DEVNULL,
                                        capture_output=True, text=True, timeout=60, env=env)
                self.assertEqual((result.returncode, result.stdout), (1, ""), result.stderr)
                self.assertEqual(result.stderr.count("\n"), 1, result.stderr)
                self.assertIn(reason, result.stderr)


if __name__ == "__main__":
    unittest.main()
