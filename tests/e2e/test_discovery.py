"""--list-sources and --list-settings of cameras through the real binary, in both forms:
Aravis's simulated cameras, each with a serial of the test's own, alone in a network
namespace of the test's own (where every discovery broadcast stays), and the V4L2 test
device are found as they report themselves; each genicam form opens the camera it names
when several answer; a camera's features are listed as Aravis reads them; a camera another
program still controls is waited for, then taken or refused; an empty list is a whole
answer, and a device that cannot be opened makes it not whole."""
import json
import os
import pathlib
import pty
import subprocess
import unittest
import uuid

import launcher
from genicam_camera import FakeCamera
from listing_forms import SETTINGS, SOURCES, Listing, with_env
from net_namespace import net_namespace
from tmux_driver import temp_dir
from v4l2_test_device import DEVICE, device_env

PEER = pathlib.Path(__file__).parent / "peers" / "aravis_peer.py"


def described(camera, *names):
    """The camera's features as Aravis reads them (value, bounds, choices); fails if the
    camera that answers is not this one."""
    result = subprocess.run(camera.namespace.command(["/usr/bin/python3", PEER, "features", camera.address,
                                                      "DeviceID", *names]),
                            stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60, check=True)
    found = json.loads(result.stdout)
    camera.test.assertEqual(found.pop("DeviceID")["value"], camera.serial, f"the camera at {camera.address}")
    return found


def devices(namespace):
    """Every camera that answers Aravis's own discovery in the namespace."""
    return json.loads(subprocess.run(namespace.command(["/usr/bin/python3", PEER, "devices"]), check=True,
                                     stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60).stdout)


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
        for camera in self.cameras:
            camera.start()

    def run_fg(self, *args, status=0):
        return launcher.run(*args, status=status, runner=self.namespace.command([]), text=True, cwd=self.root)

    def test_list_sources_finds_every_camera_and_the_test_device_as_they_report_themselves(self):
        rows = self.lists(SOURCES, "--list-sources", env=device_env(), runner=self.namespace.command([]))
        reported = devices(self.namespace)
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
                self.run_fg(f"--source={source},GainRaw={gain}", "-o", "frame.pgm", "-y", "-q")
                self.assertEqual(camera.feature("GainRaw"), str(gain))
                other = second if camera is first else first
                self.assertNotEqual(other.feature("GainRaw"), str(gain), "the other one")

    def test_list_settings_shows_a_cameras_features_as_aravis_reads_them(self):
        camera = self.cameras[1]
        self.run_fg(f"--source=genicam:{camera.id},GainRaw=3,PixelFormat=Mono16,ExposureTimeAbs=20000.5", "-o",
                    "frame.pgm")
        rows = {row["name"]: row for row in self.lists(SETTINGS, f"--source=genicam:{camera.id}", "--list-settings",
                                                       runner=self.namespace.command([]))}
        self.assertEqual(rows["DeviceID"]["value"], camera.serial)
        names = ["Width", "PixelFormat", "GainRaw", "ExposureTimeAbs", "AcquisitionFrameRate", "TestBoolean"]
        for name, aravis in described(camera, *names).items():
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
        result = self.run_fg(f"--source=genicam:{camera.address}", "-o", "frame.pgm")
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

    def list_sources(self, *args, status=0, env=None, stderr=subprocess.PIPE):
        return launcher.run("--list-sources", *args, status=status, runner=with_env(self.namespace.command([]), env),
                            stderr=stderr, text=True)

    def test_an_empty_list_is_a_whole_answer_said_in_words_to_a_terminal(self):
        for args, stdout in [((), "\t".join(SOURCES) + "\n"), (("--json",), "")]:
            with self.subTest(args):
                result = self.list_sources(*args)
                self.assertEqual((result.stdout, result.stderr), (stdout, ""))
        controller, terminal = pty.openpty()
        with os.fdopen(controller, "rb") as said:
            self.list_sources(stderr=terminal)
            os.close(terminal)
            self.assertEqual(said.read1(4096).decode(), "framegrab: found no source: no GenICam camera answers, and "
                                                        "/dev holds no V4L2 capture device\r\n")

    def test_a_device_that_cannot_be_opened_is_named_and_the_list_is_not_whole(self):
        result = self.list_sources(status=1, env=device_env(denied=1))
        self.assertEqual(result.stdout, "\t".join(SOURCES) + "\n")
        self.assertEqual(result.stderr, f"framegrab: cannot look at {DEVICE}: Permission denied\n")


if __name__ == "__main__":
    unittest.main()
