"""The camera at an address, opened by Aravis's own Python bindings for the peer scripts
beside this file, once it is known to be the one with the test's serial: a test must never
hold framegrab to another camera that happens to answer there."""
import sys

import gi

gi.require_version("Aravis", "0.8")
from gi.repository import Aravis  # noqa: E402,F401  (the peers take Aravis from here)


def camera_with_serial(address, serial):
    Aravis.update_device_list()
    camera = Aravis.Camera.new(address)
    if camera.get_device_serial_number() != serial:
        sys.exit(f"the camera at {address} is {camera.get_device_serial_number()}, not {serial}")
    return camera
