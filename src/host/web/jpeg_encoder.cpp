#include "host/web/jpeg_encoder.hpp"

#include <turbojpeg.h>

namespace host::web {

void JpegEncoder::Closer::operator()(void* handle) const
{
    tjDestroy(handle);
}

base::Result<JpegEncoder> JpegEncoder::open()
{
    tjhandle handle = tjInitCompress();
    if (handle == nullptr) {
        return base::Failure{std::string("the JPEG encoder: ") + tjGetErrorStr2(nullptr)};
    }
    return JpegEncoder(handle);
}

base::Result<std::vector<std::uint8_t>> JpegEncoder::encode(std::span<const std::uint8_t> grey, int width, int height)
{
    if (grey.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
        return base::Failure{"the JPEG encoder: a picture of the wrong size"};
    }
    // Into a buffer of the largest size the picture can take, so that the library never
    // reallocates what it was given; the picture keeps only its own bytes.
    scratch_.resize(tjBufSize(width, height, TJSAMP_GRAY));
    unsigned char* out = scratch_.data();
    unsigned long size = scratch_.size();
    if (tjCompress2(handle_.get(), grey.data(), width, 0, height, TJPF_GRAY, &out, &size, TJSAMP_GRAY, kQuality,
                    TJFLAG_NOREALLOC | TJFLAG_FASTDCT) != 0) {
        return base::Failure{std::string("the JPEG encoder: ") + tjGetErrorStr2(handle_.get())};
    }
    return std::vector<std::uint8_t>(scratch_.begin(), scratch_.begin() + static_cast<std::ptrdiff_t>(size));
}

}  // namespace host::web
