"""The V4L2 test device (tests/v4l2_device), preloaded into the unmodified binary: it
answers for DEVICE only, a path no real device has, so that no real device is touched."""
import os
import re
import subprocess

import launcher

DEVICE = "/dev/framegrab-test-video"


def preload():
    """The fake camera, after the sanitizer's runtime when the binary has one (it must come first)."""
    libraries = subprocess.run(["ldd", launcher.FRAMEGRAB], capture_output=True, text=True, check=True).stdout
    asan = re.search(r"(\S*libasan\.so\S*) => (\S+)", libraries)
    return ":".join(([asan.group(2)] if asan else []) + [os.environ["FAKE_V4L2"]])


def device_env(state=None, **settings):
    """The variables that make the device; `state` is the file its controls' values are
    kept in; other FAKE_V4L2_* variables by their lower-case names (format="YUYV")."""
    env = {"LD_PRELOAD": preload(), "FAKE_V4L2_DEVICE": DEVICE}
    if state is not None:
        env["FAKE_V4L2_STATE"] = str(state)
    env.update({f"FAKE_V4L2_{name.upper()}": str(value) for name, value in settings.items()})
    return env


def read_state(path):
    """The device's controls as its state file holds them: name -> integer value."""
    return {name: int(value) for name, _, value in
            (line.partition("=") for line in path.read_text().splitlines())}
