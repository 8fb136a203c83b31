// Starts the web server that --serve asks for, before the terminal is taken (or the
// headless capture starts), so that a port in use or a bad token file is said on stderr.
#pragma once

#include <memory>
#include <string>

#include "app/options.hpp"
#include "host/web/web_server.hpp"
#include "machine/grabber/video_output.hpp"

namespace app {

// Null and no error when --serve is not given; null with a one-line reason when the
// server cannot start. Interactive, it shows `output`; headless (-o), the frames the
// capture reports to it.
std::unique_ptr<host::web::WebServer> start_web(const Options& options, const machine::VideoOutput* output,
                                                std::string& error);

}  // namespace app
