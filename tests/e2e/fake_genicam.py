"""Aravis's simulated GigE Vision camera in the network namespace a test made with
net_namespace, with a serial of its own that every look at it checks, so that a test never
talks to another test's camera."""
import signal
import subprocess
import uuid

from tmux_driver import wait_until

ADDRESS = "127.0.0.1"


class FakeCamera:
    """arv-fake-gv-camera on the interface of `address` (the namespace's loopback unless
    told), with `serial` or one of its own."""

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

    def feature(self, name):
        """The feature's value as the camera gives it through Aravis's tool, None while no
        camera answers; fails if the camera that answers is not this one."""
        result = subprocess.run(self.namespace.command(["arv-tool-0.8", "-n", self.address, "control", "DeviceID",
                                                        name]),
                                stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60)
        values = {}
        for line in result.stdout.splitlines():
            key, _, value = line.partition(" = ")
            if value:
                values[key.strip()] = value.split()[0]
        if values and values.get("DeviceID") != self.serial:
            raise AssertionError(f"the camera at {self.address} is {values.get('DeviceID')}, not {self.serial}")
        return values.get(name)
