// A whole frame's file in the format the run saves in: PCX through this program's encoder,
// PNG, TIFF or PGM through the grey encoder of format/. One per file in flight: the bytes
// stay until the next encode.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "format/picture_format.hpp"
#include "frame/frame.hpp"

namespace format {
class GreyEncoder;
}
namespace pcx {
class PcxFileBuffer;
}

namespace saving {

class FrameFile {
public:
    explicit FrameFile(format::PictureFormat format = format::PictureFormat::pcx);
    ~FrameFile();
    FrameFile(FrameFile&& other) noexcept;
    FrameFile& operator=(FrameFile&& other) noexcept;

    // imagehi's rows, then imagelow's; empty, with `error` set, when the encoder failed.
    std::span<const std::uint8_t> encode(frame::ConstHalf pimagelow, frame::ConstHalf pimagehi, std::string& error);

private:
    std::unique_ptr<pcx::PcxFileBuffer> pcx_;
    std::unique_ptr<format::GreyEncoder> grey_;
};

}  // namespace saving
