"""An RTSP server for the stream tests, through GStreamer's RTSP server library: serves the
MPEG-4 video of an mp4 file at rtsp://127.0.0.1:PORT/clip, looping per client, until
killed. Prints "ready" once it listens.

    rtsp_server.py FILE PORT
"""
import sys

import gi

gi.require_version("Gst", "1.0")
gi.require_version("GstRtspServer", "1.0")
from gi.repository import GLib, Gst, GstRtspServer  # noqa: E402

Gst.init(None)
server = GstRtspServer.RTSPServer()
server.set_address("127.0.0.1")
server.set_service(sys.argv[2])
factory = GstRtspServer.RTSPMediaFactory()
factory.set_launch(f"( filesrc location={sys.argv[1]} ! qtdemux ! rtpmp4vpay name=pay0 pt=96 )")
server.get_mount_points().add_factory("/clip", factory)
if server.attach(None) == 0:
    sys.exit("cannot listen on port " + sys.argv[2])
print("ready", flush=True)
GLib.MainLoop().run()
