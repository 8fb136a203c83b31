#include "host/terminal/pictures/kitty_encoder.hpp"

#include <zlib.h>

#include "host/terminal/pictures/picture_geometry.hpp"

namespace host::terminal {
namespace {

// The protocol's limit for the payload of one escape sequence.
constexpr std::size_t kChunk = 4096;
// Fastest: the picture changes every frame, and its grey triplets compress well anyway.
constexpr int kLevel = 1;

}  // namespace

void append_base64(const std::uint8_t* bytes, std::size_t size, std::string& out)
{
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::size_t start = out.size();
    out.resize(start + (size + 2) / 3 * 4);
    char* to = out.data() + start;
    std::size_t i = 0;
    for (; i + 3 <= size; i += 3) {
        std::uint32_t v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        *to++ = kDigits[(v >> 18) & 63];
        *to++ = kDigits[(v >> 12) & 63];
        *to++ = kDigits[(v >> 6) & 63];
        *to++ = kDigits[v & 63];
    }
    if (i < size) {
        std::uint32_t v = bytes[i] << 16;
        if (i + 1 < size) {
            v |= bytes[i + 1] << 8;
        }
        *to++ = kDigits[(v >> 18) & 63];
        *to++ = kDigits[(v >> 12) & 63];
        *to++ = i + 1 < size ? kDigits[(v >> 6) & 63] : '=';
        *to++ = '=';
    }
}

std::string KittyEncoder::encode(const machine::Vga& vga, int columns, int rows)
{
    picture_rgb(vga, rgb_);
    uLongf length = compressBound(rgb_.size());
    compressed_.resize(length);
    if (compress2(compressed_.data(), &length, rgb_.data(), rgb_.size(), kLevel) != Z_OK) {
        return {};
    }
    std::string payload;
    append_base64(compressed_.data(), length, payload);

    // a=T: transmit and show; q=2: no answers, which would come back as input; C=1: the
    // cursor stays where it was.
    std::string out = "\033_Ga=T,f=24,o=z,s=" + std::to_string(machine::Vga::kWidth) +
                      ",v=" + std::to_string(machine::Vga::kHeight) + ",c=" + std::to_string(columns) +
                      ",r=" + std::to_string(rows) + ",i=1,p=1,q=2,C=1";
    out.reserve(payload.size() + payload.size() / kChunk * 16 + 128);
    for (std::size_t at = 0; at < payload.size() || at == 0; at += kChunk) {
        if (at > 0) {
            out += "\033_Gq=2";
        }
        bool last = at + kChunk >= payload.size();
        out += last ? ",m=0;" : ",m=1;";
        out.append(payload, at, kChunk);
        out += "\033\\";
    }
    return out;
}

std::string KittyEncoder::wipe()
{
    return "\033_Ga=d,d=A,q=2\033\\";  // every placement, and the image data with them
}

}  // namespace host::terminal
