"""Aravis itself, for tests to hold framegrab to; run with Debian's Python, which has
Aravis's bindings:

    aravis_peer.py devices                     every camera that answers, as JSON
    aravis_peer.py features ADDRESS NAME...    the camera's features (value, bounds, choices), as JSON
    aravis_peer.py hold ADDRESS MS             takes the camera's control, makes its heartbeat
                                               timeout MS, prints "held", and keeps the control
                                               until its input closes
    aravis_peer.py abandon ADDRESS MS          the same, then ends without letting go, as a
                                               program killed by a signal does"""
import json
import os
import sys

import gi

gi.require_version("Aravis", "0.8")
from gi.repository import Aravis  # noqa: E402

# The GigE Vision bootstrap register of the heartbeat timeout, in milliseconds.
HEARTBEAT_TIMEOUT = 0x0938


def devices():
    Aravis.update_device_list()
    return [{"id": Aravis.get_device_id(i), "address": Aravis.get_device_address(i),
             "vendor": Aravis.get_device_vendor(i), "model": Aravis.get_device_model(i),
             "serial": Aravis.get_device_serial_nbr(i), "protocol": Aravis.get_device_protocol(i)}
            for i in range(Aravis.get_n_devices())]


def feature(device, name):
    node = device.get_feature(name)
    report = {"value": node.get_value_as_string()}
    if isinstance(node, Aravis.GcEnumeration):
        report["choices"] = list(device.dup_available_enumeration_feature_values_as_strings(name))
    elif isinstance(node, Aravis.GcInteger):
        report["minimum"], report["maximum"] = device.get_integer_feature_bounds(name)
    elif isinstance(node, Aravis.GcFloat):
        report["minimum"], report["maximum"] = device.get_float_feature_bounds(name)
    return report


def features(address, names):
    device = Aravis.Camera.new(address).get_device()
    return {name: feature(device, name) for name in names}


def hold(address, milliseconds, let_go):
    camera = Aravis.Camera.new(address)
    device = camera.get_device()
    if not device.is_controller():
        sys.exit("the camera's control is someone else's")
    device.write_register(HEARTBEAT_TIMEOUT, milliseconds)
    print("held", flush=True)
    if not let_go:
        os._exit(0)
    sys.stdin.read()


if __name__ == "__main__":
    what = sys.argv[1]
    if what == "devices":
        json.dump(devices(), sys.stdout)
    elif what == "features":
        json.dump(features(sys.argv[2], sys.argv[3:]), sys.stdout)
    else:
        hold(sys.argv[2], int(sys.argv[3]), let_go=what == "hold")
