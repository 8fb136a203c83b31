"""Every distinct picture a GigE Vision camera delivers in SECONDS, read by Aravis's own
Python bindings from the camera at ADDRESS, which must be the one with serial SERIAL:
written to FOLDER as WIDTHxHEIGHT.raw, the pictures of that size one after the other
(Mono8). Run inside the test's network namespace.

    aravis_grab.py ADDRESS SERIAL SECONDS FOLDER
"""
import pathlib
import sys
import time

from aravis_opening import Aravis, camera_with_serial

address, serial, seconds, folder = sys.argv[1], sys.argv[2], float(sys.argv[3]), pathlib.Path(sys.argv[4])
camera = camera_with_serial(address, serial)
camera.set_frame_rate(200.0)
stream = camera.create_stream(None, None)
for _ in range(8):
    stream.push_buffer(Aravis.Buffer.new_allocate(camera.get_payload()))
camera.set_acquisition_mode(Aravis.AcquisitionMode.CONTINUOUS)
camera.start_acquisition()
pictures = set()
end = time.monotonic() + seconds
try:
    while time.monotonic() < end:
        buffer = stream.timeout_pop_buffer(1_000_000)
        if buffer is None:
            continue
        if buffer.get_status() == Aravis.BufferStatus.SUCCESS:
            pictures.add((buffer.get_image_width(), buffer.get_image_height(), bytes(buffer.get_data())))
        stream.push_buffer(buffer)
finally:
    camera.stop_acquisition()
for width, height, raw in sorted(pictures):
    with open(folder / f"{width}x{height}.raw", "ab") as out:
        out.write(raw)
