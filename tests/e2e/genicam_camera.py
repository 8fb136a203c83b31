"""Aravis's simulated GigE Vision camera for one test, in the test's network namespace (its
port is fixed: no other test's camera is there), with a serial of its own that every look
at the camera checks; framegrab and Aravis's tools run in that namespace too."""
import csv
import signal
import subprocess
import uuid

import launcher
from tmux_driver import Session, main_screen_shown, wait_until

ADDRESS = "127.0.0.1"


class FakeCamera:
    """arv-fake-gv-camera on the interface of `address` (the namespace's loopback unless
    told; net_namespace.py), with `serial` or one of its own."""

    def __init__(self, test, namespace, address=ADDRESS, serial=None):
        self.test = test
        self.namespace = namespace
        self.address = address
        self.serial = serial or uuid.uuid4().hex[:12].upper()
        self.id = f"Aravis-Fake-{self.serial}"  # vendor-model-serial, as discovery names it
        self.process = None

    def start(self):
        # Killed with the test process if that dies first.
        self.process = subprocess.Popen(
            self.namespace.command(["setpriv", "--pdeathsig", "KILL", "arv-fake-gv-camera-0.8", "-i", self.address,
                                    "-s", self.serial]),
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        self.test.addCleanup(self.stop)
        wait_until(lambda: self.feature("Width") is not None, "the fake camera to answer", timeout=30)

    def stop(self, sig=signal.SIGTERM):
        if self.process is not None and self.process.poll() is None:
            self.process.send_signal(sig)
            self.process.wait(timeout=30)

    def restart(self):
        """Afresh: its frames are numbered from the first again."""
        self.stop()
        self.start()

    def control(self, *settings):
        """Reads (Name) or writes (Name=Value) features in turn through Aravis's tool: the
        values it gives, by name, empty while no camera answers. Fails if the camera that
        answers is not this one."""
        result = subprocess.run(self.namespace.command(["arv-tool-0.8", "-n", self.address, "control", "DeviceID",
                                                        *settings]),
                                stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60)
        values = {}
        for line in result.stdout.splitlines():
            key, _, value = line.partition(" = ")
            if value:
                values[key.strip()] = value.split()[0]
        if values and values.get("DeviceID") != self.serial:
            raise AssertionError(f"the camera at {self.address} is {values.get('DeviceID')}, not {self.serial}")
        return values

    def feature(self, name):
        """The feature's value as the camera gives it, None while no camera answers."""
        return self.control(name).get(name)

    def trigger_settings(self):
        """(the trigger selector, and the FrameStart trigger's mode and source); reading
        them moves the selector, which is put back."""
        selector = self.feature("TriggerSelector")
        frame_start = self.control("TriggerSelector=FrameStart", "TriggerMode", "TriggerSource",
                                   f"TriggerSelector={selector}")
        return selector, frame_start["TriggerMode"], frame_start["TriggerSource"]

    def run(self, *args, **kwargs):
        """framegrab in the namespace, as launcher.run runs it."""
        return launcher.run(*args, runner=self.namespace.command([]), **kwargs)

    def start_run(self, *args, **kwargs):
        """framegrab started in the namespace, as launcher.Run starts it."""
        return launcher.Run(self.test, *args, runner=self.namespace.command([]), **kwargs)

    def session(self, root, *args, height=25):
        """framegrab's screens on this camera, saving into `root`/capture."""
        s = Session(self.test, "--preview=none", f"--drive=C:{root}", *args, height=height,
                    runner=self.namespace.command([]))
        s.wait_for(main_screen_shown, timeout=30)
        return s


def records(path):
    with open(path, newline="") as f:
        return list(csv.DictReader(f))
