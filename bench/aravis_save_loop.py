#!/usr/bin/env python3
"""An Aravis Python grab loop, as a lab script would write one, doing what framegrab -o
does with --pixels=source: COUNT frames from the GigE Vision camera at ADDRESS, each saved
by Pillow as a 16-bit grey FOLDER/fNNNNNN.EXT (tiff or png), one after the other. It
prints the camera's frame id of each saved frame, one a line, for counting the frames the
camera sent against those saved.

    aravis_save_loop.py ADDRESS COUNT FOLDER EXT Feature=Value ...
"""
import pathlib
import sys

import gi
from PIL import Image

gi.require_version("Aravis", "0.8")
from gi.repository import Aravis  # noqa: E402

address, count, folder, ext = sys.argv[1], int(sys.argv[2]), pathlib.Path(sys.argv[3]), sys.argv[4]
Aravis.update_device_list()
camera = Aravis.Camera.new(address)
device = camera.get_device()
for setting in sys.argv[5:]:
    device.set_features_from_string(setting)
stream = camera.create_stream(None, None)
for _ in range(16):
    stream.push_buffer(Aravis.Buffer.new_allocate(camera.get_payload()))
camera.set_acquisition_mode(Aravis.AcquisitionMode.CONTINUOUS)
camera.start_acquisition()
saved = 0
try:
    while saved < count:
        buffer = stream.timeout_pop_buffer(5_000_000)
        if buffer is None:
            sys.exit("the camera sent no frame in 5 s")
        if buffer.get_status() == Aravis.BufferStatus.SUCCESS:
            size = (buffer.get_image_width(), buffer.get_image_height())
            picture = Image.frombuffer("I;16", size, buffer.get_data(), "raw", "I;16", 0, 1)
            saved += 1
            picture.save(folder / f"f{saved:06d}.{ext}")
            print(buffer.get_frame_id(), flush=True)
        stream.push_buffer(buffer)
finally:
    camera.stop_acquisition()
