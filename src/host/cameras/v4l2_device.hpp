// A V4L2 device opened beside whatever streams from it, to learn what it is and what it
// captures: its driver, card and bus, its capture formats and each format's sizes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/result.hpp"

namespace host::cameras {

struct V4l2Capability {
    std::string driver;     // uvcvideo, ...
    std::string card;       // the device's name, as its driver gives it
    std::string bus_info;   // where it sits: usb-0000:00:14.0-1, platform:..., ...
    bool captures = false;  // a video capture device (a camera's metadata node is not)
};

struct V4l2Format {
    std::string fourcc;        // GREY, YUYV, MJPG, ...
    std::string input_format;  // what FFmpeg's v4l2 input calls it; empty when it has no name for it
    std::string description;   // the driver's words
    bool compressed = false;
    // "640x480" for each size it has, or one "16x16-4096x2160/8x8" for a range of them
    // (minimum, maximum and step; no step for any size in between).
    std::vector<std::string> sizes;
};

class V4l2Device {
public:
    // Opened for reading and writing without waiting, as a capture program opens it; the
    // reason as "PATH: why".
    static base::Result<V4l2Device> open(const std::string& path);
    ~V4l2Device();
    V4l2Device(V4l2Device&& other) noexcept;
    V4l2Device& operator=(V4l2Device&& other) noexcept;
    V4l2Device(const V4l2Device&) = delete;
    V4l2Device& operator=(const V4l2Device&) = delete;

    const std::string& path() const { return path_; }
    base::Result<V4l2Capability> capability() const;
    // The capture formats in the driver's order, each with its sizes.
    std::vector<V4l2Format> formats() const;

    // The ioctl, again when a signal interrupts it: 0 or -1 with errno set.
    int control(unsigned long request, void* argument) const;

private:
    V4l2Device(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}

    std::string path_;
    int fd_ = -1;
};

// What FFmpeg's v4l2 input's input_format takes for this V4L2 pixel format, or empty.
std::string ffmpeg_format_name(std::uint32_t fourcc);

}  // namespace host::cameras
