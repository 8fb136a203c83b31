/*
 * Wraps a V4L2 device node and asks the driver what the node is and which picture formats and
 * sizes it offers. V4l2Device owns the descriptor, and its requests go through control(), which
 * repeats those a signal interrupts. formats() walks the driver's format list and, for each entry,
 * builds the readable code, the name FFmpeg knows it by and the sizes. These lists are read by
 * raising an index until the driver refuses it, so a request that fails at once gives an empty
 * list, not an error.
 */
#include "host/cameras/v4l2_device.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/videodev2.h>
#include <string_view>
#include <sys/ioctl.h>
#include <unistd.h>
#include <utility>

extern "C" {
#include <libavcodec/codec_desc.h>
#include <libavutil/pixdesc.h>
}

namespace host::cameras {
namespace {

// The formats FFmpeg's v4l2 input can be asked for by name, as a picture layout or as the
// codec of a compressed stream.
struct FfmpegFormat {
    std::uint32_t fourcc;
    AVPixelFormat layout;  // AV_PIX_FMT_NONE for a compressed one
    // Looked at only when the layout is AV_PIX_FMT_NONE.
    AVCodecID codec;
};

// Searched by fourcc, the first match winning. Several codes may share one name: both
// V4L2_PIX_FMT_XBGR32 and V4L2_PIX_FMT_BGR32 give bgr0, and both JPEG codes give mjpeg.
constexpr FfmpegFormat kFfmpegFormats[] = {
    {V4L2_PIX_FMT_YUV420, AV_PIX_FMT_YUV420P, AV_CODEC_ID_RAWVIDEO},
    {V4L2_PIX_FMT_YUV422P, AV_PIX_FMT_YUV422P, AV_CODEC_ID_RAWVIDEO},
    {V4L2_PIX_FMT_YUYV, AV_PIX_FMT_YUYV422, AV_CODEC_ID_RAWVIDEO},
    {V4L2_PIX_FMT_UYVY, AV_PIX_FMT_UYVY422, AV_CODEC_ID_RAWVIDEO},
    {V4L2_PIX_FMT_YUV411P, AV_PIX_FMT_YUV411P, AV_CODEC_ID_RAWVIDEO},
    {V4L2_PIX_FMT_YUV410, AV_PIX_FMT_YUV410P, AV_CODEC_ID_RAWVIDEO},
    {V4L2_PIX_FMT_RGB555, AV_PIX_FMT_RGB555LE, AV_CODEC_ID_RAWVIDEO},
    {V4L2_PIX_FMT_RGB555X, AV_PIX_FMT_RGB555BE, AV_CODEC_ID_RAWVIDEO},
    {V4L2_PIX_FMT_RGB565, AV_PIX_FMT_RGB565LE, AV_CODEC_ID_RAWVIDEO},
    {V4L2_PIX_FMT_RGB565X, AV_PIX_FMT_RGB565BE, AV_CODEC_ID_RAWVIDEO},
    {V4L2_PIX_FMT_BGR24, AV_PIX_FMT_BGR24, AV_CODEC_ID_RAWVIDEO},
    {V4L2_PIX_FMT_RGB24, AV_PIX_FMT_RGB24, AV_CODEC_ID_RAWVIDEO},
    {V4L2_PIX_FMT_XBGR32, AV_PIX_FMT_BGR0, AV_CODEC_ID_RAWVIDEO},
    {V4L2_PIX_FMT_XRGB32, AV_PIX_FMT_0RGB, AV_CODEC_ID_RAWVIDEO},
    {V4L2_PIX_FMT_ABGR32, AV_PIX_FMT_BGRA, AV_CODEC_ID_RAWVIDEO},
    {V4L2_PIX_FMT_ARGB32, AV_PIX_FMT_ARGB, AV_CODEC_ID_RAWVIDEO},
    {V4L2_PIX_FMT_BGR32, AV_PIX_FMT_BGR0, AV_CODEC_ID_RAWVIDEO},
    {V4L2_PIX_FMT_RGB32, AV_PIX_FMT_0RGB, AV_CODEC_ID_RAWVIDEO},
    {V4L2_PIX_FMT_GREY, AV_PIX_FMT_GRAY8, AV_CODEC_ID_RAWVIDEO},
    {V4L2_PIX_FMT_Y16, AV_PIX_FMT_GRAY16LE, AV_CODEC_ID_RAWVIDEO},
    {V4L2_PIX_FMT_NV12, AV_PIX_FMT_NV12, AV_CODEC_ID_RAWVIDEO},
    {V4L2_PIX_FMT_SBGGR8, AV_PIX_FMT_BAYER_BGGR8, AV_CODEC_ID_RAWVIDEO},
    {V4L2_PIX_FMT_SGBRG8, AV_PIX_FMT_BAYER_GBRG8, AV_CODEC_ID_RAWVIDEO},
    {V4L2_PIX_FMT_SGRBG8, AV_PIX_FMT_BAYER_GRBG8, AV_CODEC_ID_RAWVIDEO},
    {V4L2_PIX_FMT_SRGGB8, AV_PIX_FMT_BAYER_RGGB8, AV_CODEC_ID_RAWVIDEO},
    {V4L2_PIX_FMT_MJPEG, AV_PIX_FMT_NONE, AV_CODEC_ID_MJPEG},
    {V4L2_PIX_FMT_JPEG, AV_PIX_FMT_NONE, AV_CODEC_ID_MJPEG},
    {V4L2_PIX_FMT_H264, AV_PIX_FMT_NONE, AV_CODEC_ID_H264},
    {V4L2_PIX_FMT_MPEG4, AV_PIX_FMT_NONE, AV_CODEC_ID_MPEG4},
    {V4L2_PIX_FMT_CPIA1, AV_PIX_FMT_NONE, AV_CODEC_ID_CPIA},
};

// A fixed-size text field of the kernel's, which need not end in a zero.
template <std::size_t N> std::string text_of(const std::uint8_t (&field)[N])
{
    const auto* begin = reinterpret_cast<const char*>(field);
    return {begin, strnlen(begin, N)};
}

// The first letter is in the lowest byte: 0x56595559 yields 0x59, 0x55, 0x59, 0x56, which is
// "YUYV". The mask drops the top bit of each byte, as bit 31 is a flag and not part of the fourth
// letter; control characters show as "?".
std::string fourcc_text(std::uint32_t fourcc)
{
    std::string text;
    for (int shift = 0; shift < 32; shift += 8) {
        const char c = static_cast<char>((fourcc >> shift) & 0x7F);
        text += c >= ' ' ? c : '?';
    }
    // Formats of fewer than four letters are padded with spaces ("Y16 ").
    text.erase(text.find_last_not_of(' ') + 1);
    // Bit 31 marks the big-endian variant. The padding is gone by now, so the suffix joins the
    // letters directly: "Y16 " with the bit set becomes "Y16-BE".
    return (fourcc & (1U << 31)) != 0 ? text + "-BE" : text;
}

std::string size_text(std::uint32_t width, std::uint32_t height)
{
    return std::to_string(width) + "x" + std::to_string(height);
}

// Discrete sizes come one per index, as "640x480". A range comes as "160x120-1920x1080", with
// "/16x8" after it when the driver names steps; a continuous range has no such ending.
std::vector<std::string> sizes_of(const V4l2Device& device, std::uint32_t fourcc)
{
    std::vector<std::string> sizes;
    v4l2_frmsizeenum size{};
    size.pixel_format = fourcc;
    for (size.index = 0; device.control(VIDIOC_ENUM_FRAMESIZES, &size) == 0; ++size.index) {
        if (size.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
            sizes.push_back(size_text(size.discrete.width, size.discrete.height));
            continue;
        }
        // Shares its storage with the discrete size, so it holds meaning only once the type has
        // ruled that one out.
        const v4l2_frmsize_stepwise& range = size.stepwise;
        std::string text =
            size_text(range.min_width, range.min_height) + "-" + size_text(range.max_width, range.max_height);
        if (size.type == V4L2_FRMSIZE_TYPE_STEPWISE) {
            text += "/" + size_text(range.step_width, range.step_height);
        }
        sizes.push_back(std::move(text));
        break;  // a range is the only entry
    }
    return sizes;
}

}  // namespace

base::Result<V4l2Device> V4l2Device::open(const std::string& path)
{
    // Non-blocking, so that a request for which nothing is ready returns instead of waiting.
    // O_CLOEXEC keeps programs started by this process from inheriting the descriptor and holding
    // the device open after it is closed here.
    const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return base::Failure{path + ": " + std::strerror(errno), errno};
    }
    return V4l2Device(path, fd);
}

V4l2Device::~V4l2Device()
{
    // A moved-from object holds -1 and has nothing to close.
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

// The source is left with -1, so the descriptor has one owner and is closed once.
V4l2Device::V4l2Device(V4l2Device&& other) noexcept : path_(std::move(other.path_)), fd_(std::exchange(other.fd_, -1))
{
}

V4l2Device& V4l2Device::operator=(V4l2Device&& other) noexcept
{
    // Without this test, assigning an object to itself would close its descriptor and then keep
    // the closed number.
    if (this != &other) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        path_ = std::move(other.path_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

// Returns what ioctl returns and leaves errno as the failed request set it, so a caller that needs
// the reason must read it before making another call.
int V4l2Device::control(unsigned long request, void* argument) const
{
    int result = 0;
    do {
        result = ::ioctl(fd_, request, argument);
    } while (result < 0 && errno == EINTR);
    return result;
}

base::Result<V4l2Capability> V4l2Device::capability() const
{
    v4l2_capability cap{};
    if (control(VIDIOC_QUERYCAP, &cap) != 0) {
        const int error = errno;
        return base::Failure{path_ + ": not a V4L2 device (" + std::strerror(error) + ")", error};
    }
    // A device that says what its own node does says it in device_caps.
    const std::uint32_t caps = (cap.capabilities & V4L2_CAP_DEVICE_CAPS) != 0 ? cap.device_caps : cap.capabilities;
    // Only the single-planar capture flag counts here; a node that captures solely through the
    // multi-planar interface is reported as not capturing.
    return V4l2Capability{text_of(cap.driver), text_of(cap.card), text_of(cap.bus_info),
                          (caps & V4L2_CAP_VIDEO_CAPTURE) != 0};
}

std::vector<V4l2Format> V4l2Device::formats() const
{
    std::vector<V4l2Format> formats;
    v4l2_fmtdesc description{};
    description.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    // The sizes are asked for inside this loop with a request struct of their own, so this index
    // is not disturbed.
    for (description.index = 0; control(VIDIOC_ENUM_FMT, &description) == 0; ++description.index) {
        formats.push_back({fourcc_text(description.pixelformat), ffmpeg_format_name(description.pixelformat),
                           text_of(description.description), (description.flags & V4L2_FMT_FLAG_COMPRESSED) != 0,
                           sizes_of(*this, description.pixelformat)});
    }
    return formats;
}

// Gives "yuyv422" for V4L2_PIX_FMT_YUYV, a layout's name, and "mjpeg" for V4L2_PIX_FMT_MJPEG, a
// codec's. An empty string means the table has no such code or the FFmpeg library has no name for
// it.
std::string ffmpeg_format_name(std::uint32_t fourcc)
{
    for (const FfmpegFormat& format : kFfmpegFormats) {
        if (format.fourcc != fourcc) {
            continue;
        }
        if (format.layout != AV_PIX_FMT_NONE) {
            const char* name = av_get_pix_fmt_name(format.layout);
            // A std::string must not be built from a null pointer, which the lookup returns for a
            // layout it does not know.
            return name != nullptr ? name : "";
        }
        const AVCodecDescriptor* codec = avcodec_descriptor_get(format.codec);
        return codec != nullptr ? codec->name : "";
    }
    return "";
}

}  // namespace host::cameras
