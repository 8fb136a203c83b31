/*
 * Encodes a frame through one of two encoders: the constructor creates just one, and encode goes
 * by whether pcx_ is set.
 */
#include "saving/frame_file.hpp"

#include <array>

#include "format/grey_encoder.hpp"
#include "frame/geometry.hpp"
#include "pcx/pcx_file_buffer.hpp"

namespace saving {

FrameFile::FrameFile(format::PictureFormat format)
{
    if (format == format::PictureFormat::pcx) {
        pcx_ = std::make_unique<pcx::PcxFileBuffer>();
    } else {
        grey_ = std::make_unique<format::GreyEncoder>(format, frame::kFrameWidth, frame::kFrameHeight);
    }
}

// Defaulted here, where the encoders are complete types: unique_ptr cannot delete a type the
// header only declares.
FrameFile::~FrameFile() = default;
FrameFile::FrameFile(FrameFile&&) noexcept = default;
FrameFile& FrameFile::operator=(FrameFile&&) noexcept = default;

std::span<const std::uint8_t> FrameFile::encode(frame::ConstHalf pimagelow, frame::ConstHalf pimagehi,
                                                std::string& error)
{
    if (pcx_) {
        return pcx_->encode(pimagelow, pimagehi);
    }
    // The parameters come low half first, but the hi half is the top of the picture and so leads.
    const std::array<std::span<const std::uint8_t>, 2> rows{pimagehi, pimagelow};
    return grey_->encode(rows, error);
}

}  // namespace saving
