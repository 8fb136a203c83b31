/*
 * Picks one of two encoders at construction, leaving the other pointer null, and encode follows
 * whichever is set.
 */
#include "pcx/frame_file.hpp"

#include <array>

#include "format/grey_encoder.hpp"
#include "machine/frame_geometry.hpp"
#include "pcx/pcx_file_buffer.hpp"

namespace pcx {

FrameFile::FrameFile(format::PictureFormat format)
{
    if (format == format::PictureFormat::pcx) {
        pcx_ = std::make_unique<PcxFileBuffer>();
    } else {
        grey_ = std::make_unique<format::GreyEncoder>(format, machine::kFrameWidth, machine::kFrameHeight);
    }
}

// Defaulted here, where both encoder types are complete, because unique_ptr needs that to delete
// them.
FrameFile::~FrameFile() = default;
FrameFile::FrameFile(FrameFile&&) noexcept = default;
FrameFile& FrameFile::operator=(FrameFile&&) noexcept = default;

std::span<const std::uint8_t> FrameFile::encode(settings::ConstHalf pimagelow, settings::ConstHalf pimagehi,
                                                std::string& error)
{
    if (pcx_) {
        return pcx_->encode(pimagelow, pimagehi);
    }
    // The upper half goes first, the reverse of the parameter order; the PCX branch leaves `error`
    // untouched.
    const std::array<std::span<const std::uint8_t>, 2> rows{pimagehi, pimagelow};
    return grey_->encode(rows, error);
}

}  // namespace pcx
