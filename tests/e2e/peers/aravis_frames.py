"""The first COUNT frames a GigE Vision camera delivers after it starts, read by Aravis's
own Python bindings from the camera at ADDRESS, which must be the one with serial SERIAL,
with the features given set first: each whole one written to FOLDER as N.raw (from 0, in
the order they came), its bytes as Aravis hands them over. Run inside the test's network
namespace.

    aravis_frames.py ADDRESS SERIAL COUNT FOLDER [Feature=Value ...]
"""
import pathlib
import sys

from aravis_opening import Aravis, camera_with_serial

address, serial, count, folder = sys.argv[1], sys.argv[2], int(sys.argv[3]), pathlib.Path(sys.argv[4])
camera = camera_with_serial(address, serial)
device = camera.get_device()
for setting in sys.argv[5:]:
    name, _, value = setting.partition("=")
    device.set_features_from_string(f"{name}={value}")
stream = camera.create_stream(None, None)
for _ in range(16):
    stream.push_buffer(Aravis.Buffer.new_allocate(camera.get_payload()))
camera.set_acquisition_mode(Aravis.AcquisitionMode.CONTINUOUS)
camera.start_acquisition()
try:
    for number in range(count):
        buffer = stream.timeout_pop_buffer(5_000_000)
        if buffer is None:
            sys.exit("the camera sent no frame in 5 s")
        if buffer.get_status() == Aravis.BufferStatus.SUCCESS:
            (folder / f"{number}.raw").write_bytes(bytes(buffer.get_data()))
        stream.push_buffer(buffer)
finally:
    camera.stop_acquisition()
