/*
 * Decodes a PCX file held in memory and turns its pixels to grey. The header is checked first,
 * then the runs are expanded line by line, then the palette is taken from the end of the file, and
 * the first check that fails ends the work with its own error code. The palette comes after the
 * pixels, so grey values are worked out in a last pass over the stored indices. The path-based
 * entry point loads the file, decodes it, and passes on either the grey image or a message made
 * from the error code.
 */
#include "pcx/pcx_reader.hpp"

#include "pcx/pcx_header.hpp"
#include "pcx/read_file.hpp"
#include "text/translate.hpp"

namespace pcx {
namespace {

namespace field = header;
constexpr std::size_t kHeaderSize = field::kSize;
constexpr std::size_t kPaletteSize = field::kPaletteBytes;

// Low byte first: 0x40 then 0x01 gives 0x0140, which is 320. Nothing is checked here, so at + 1
// must lie inside the span.
std::uint16_t le16(std::span<const std::uint8_t> b, std::size_t at)
{
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

// A palette whose three components agree is a grey ramp of its own; anything else is
// turned to luminance (ITU-R BT.601 weights).
std::uint8_t grey_of(const std::array<std::uint8_t, kPaletteSize>& palette, std::uint8_t index)
{
    const std::size_t at = std::size_t{index} * 3;
    unsigned r = palette[at];
    unsigned g = palette[at + 1];
    unsigned b = palette[at + 2];
    if (r == g && g == b) {
        return static_cast<std::uint8_t>(r);
    }
    // The weights add up to 1000 and the 500 rounds to nearest: pure red (255, 0, 0) gives 76745 /
    // 1000 = 76. The result cannot pass 255, so the cast loses nothing.
    return static_cast<std::uint8_t>((299 * r + 587 * g + 114 * b + 500) / 1000);
}

}  // namespace

PcxDecoded decode_pcx(std::span<const std::uint8_t> file)
{
    PcxDecoded out;
    // Returns a copy of `out` as it stands, which may already hold part of the indices, so a
    // caller must test `error` before using the rest.
    auto fail = [&out](PcxError e) {
        out.error = e;
        return out;
    };
    // This has to come first: the header fields below are read by index with no check of their
    // own, and the later subtraction of kHeaderSize from the file size would wrap.
    if (file.size() < kHeaderSize) {
        return fail(PcxError::too_short);
    }
    if (file[field::kManufacturer] != field::kZSoft) {
        return fail(PcxError::not_pcx);
    }
    if (file[field::kVersion] != field::kVersion5) {
        return fail(PcxError::unsupported_version);  // only version 5 carries a 256-entry palette
    }
    if (file[field::kEncoding] != field::kRunLength) {
        return fail(PcxError::unsupported_encoding);
    }
    if (file[field::kBitsPerPixel] != 8) {
        return fail(PcxError::not_8_bits);
    }
    if (file[field::kPlanes] != 1) {
        return fail(PcxError::not_one_plane);
    }
    int xmin = le16(file, field::kXMin);
    int ymin = le16(file, field::kYMin);
    int xmax = le16(file, field::kXMax);
    int ymax = le16(file, field::kYMax);
    if (xmax < xmin || ymax < ymin) {
        return fail(PcxError::bad_dimensions);
    }
    // Both corners belong to the picture: xmin 0 and xmax 319 make a width of 320, and equal
    // corners make one pixel.
    int width = xmax - xmin + 1;
    int height = ymax - ymin + 1;
    std::size_t bytes_per_line = le16(file, field::kBytesPerLine);
    // A line may be longer than the width, the rest being padding, but never shorter.
    if (bytes_per_line < static_cast<std::size_t>(width)) {
        return fail(PcxError::bad_bytes_per_line);
    }
    // 0 is what some writers leave there; 1 (colour) and 2 (grey) are the defined values.
    if (le16(file, field::kPaletteType) > field::kGreyPalette) {
        return fail(PcxError::bad_palette_type);
    }
    // Each data byte yields at most 63 pixels: a header claiming more than the file can
    // hold is truncated, and is refused before anything is allocated for it.
    std::size_t stored = bytes_per_line * static_cast<std::size_t>(height);
    // With 1000 bytes after the header, at most 63000 can be claimed. Those bytes include the
    // palette, so this is only an upper bound and the loop still checks every read. As width is at
    // most bytes_per_line, the bound also covers the resize below.
    if (stored > frame::kMaxPixels || stored > (file.size() - kHeaderSize) * 63) {
        return fail(PcxError::truncated_image);
    }

    out.indices.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    std::size_t pos = kHeaderSize;
    for (int y = 0; y < height; ++y) {
        // Counts the decoded bytes of this line, padding included, and not just visible pixels.
        std::size_t x = 0;
        while (x < bytes_per_line) {
            if (pos >= file.size()) {
                return fail(PcxError::truncated_image);
            }
            std::uint8_t byte = file[pos++];
            std::size_t count = 1;
            // With the flag bits set, the byte is a count and the next one is the value: 0xC5 0x07
            // stands for five bytes of 7. Any other byte stands for itself.
            if ((byte & field::kRunFlag) == field::kRunFlag) {
                count = byte & field::kRunCount;
                if (pos >= file.size()) {
                    return fail(PcxError::truncated_image);
                }
                byte = file[pos++];
            }
            // Tested before anything is written: with 320 bytes per line, a run of 3 at x = 318
            // would reach 321 and is refused. A count of 0 passes, adds nothing, and the loop goes
            // on to the next byte.
            if (x + count > bytes_per_line) {
                return fail(PcxError::run_crosses_line);
            }
            for (std::size_t end = x + count; x < end; ++x) {
                // Padding is consumed but not stored: with width 319 and 320 bytes per line, the
                // last byte of each line is dropped.
                if (x < static_cast<std::size_t>(width)) {
                    out.indices[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x] = byte;
                }
            }
        }
    }
    // The marker must come right after the last line's data; it is not searched for from the end
    // of the file.
    if (pos >= file.size() || file[pos] != field::kPaletteMarker) {
        return fail(PcxError::no_palette_marker);
    }
    ++pos;
    if (file.size() - pos < kPaletteSize) {
        return fail(PcxError::truncated_palette);
    }
    // Together with the test above, this leaves exactly kPaletteSize bytes, which is why copying
    // up to the end of the file cannot overrun the palette array.
    if (file.size() - pos > kPaletteSize) {
        return fail(PcxError::trailing_data);
    }
    std::copy(file.begin() + static_cast<std::ptrdiff_t>(pos), file.end(), out.palette.begin());

    out.image.width = width;
    out.image.height = height;
    out.image.pixels.resize(out.indices.size());
    for (std::size_t i = 0; i < out.indices.size(); ++i) {
        out.image.pixels[i] = grey_of(out.palette, out.indices[i]);
    }
    return out;
}

// The switch has no default, so a compiler that warns about unhandled enumerators can point out a
// new error without a text; the last return serves values outside the enum.
std::string describe(PcxError error)
{
    switch (error) {
    case PcxError::none:
        return std::string(text::tr("no error"));
    case PcxError::too_short:
        return std::string(text::tr("shorter than a PCX header"));
    case PcxError::not_pcx:
        return std::string(text::tr("not a PCX file"));
    case PcxError::unsupported_version:
        return std::string(text::tr("not a version 5 PCX file"));
    case PcxError::unsupported_encoding:
        return std::string(text::tr("not run-length encoded"));
    case PcxError::not_8_bits:
        return std::string(text::tr("not 8 bits per pixel"));
    case PcxError::not_one_plane:
        return std::string(text::tr("more than one colour plane"));
    case PcxError::bad_dimensions:
        return std::string(text::tr("bad picture dimensions"));
    case PcxError::bad_bytes_per_line:
        return std::string(text::tr("bytes per line smaller than the width"));
    case PcxError::bad_palette_type:
        return std::string(text::tr("unknown palette interpretation"));
    case PcxError::truncated_image:
        return std::string(text::tr("image data cut short"));
    case PcxError::run_crosses_line:
        return std::string(text::tr("a run crosses the end of a scan line"));
    case PcxError::no_palette_marker:
        return std::string(text::tr("no 256-colour palette after the image data"));
    case PcxError::truncated_palette:
        return std::string(text::tr("palette cut short"));
    case PcxError::trailing_data:
        return std::string(text::tr("data after the palette"));
    }
    return std::string(text::tr("unknown error"));
}

// On failure the image keeps its default state and `error` holds the reason. On success only the
// grey image is moved out; the indices and palette are dropped with `decoded`.
frame::ReadResult read_pcx_file(const std::string& path)
{
    frame::ReadResult result;
    std::vector<std::uint8_t> bytes;
    if (!read_whole_file(path, bytes, result.error)) {
        return result;
    }
    PcxDecoded decoded = decode_pcx(bytes);
    if (decoded.error != PcxError::none) {
        result.error = path + ": " + describe(decoded.error);
        return result;
    }
    result.image = std::move(decoded.image);
    return result;
}

}  // namespace pcx
