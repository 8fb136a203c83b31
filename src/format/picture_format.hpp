// The picture formats frames are saved in, one row each: its name on the command line, its
// files' extensions, the pixel layouts its files hold, its help line and its encoder. The
// option, the extension detection, the error texts and the help are all made from it, so a
// format is added here (and its encoder, when FFmpeg has none).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "format/frame_encoder.hpp"
#include "format/pixel_layout.hpp"

namespace format {

enum class PictureFormat : std::uint8_t { pcx, png, tiff, pgm };

struct PictureFormatRow {
    PictureFormat format;
    const char* name;                            // as --format takes it
    std::array<std::string_view, 2> extensions;  // with the dot, lower case; saved files take the first
    Layouts layouts;                             // what its files can hold
    const char* help;                            // --help's line for --format=NAME
    const char* ffmpeg_encoder;                  // FFmpeg's name for its encoder; nullptr: this program's own
};

// clang-format off
inline constexpr std::array<PictureFormatRow, 4> kPictureFormats = {{
    // format            name    extensions        layouts               help                                         FFmpeg's
    {PictureFormat::pcx,  "pcx",  {".pcx"},         {PixelLayout::grey8}, "PCX: 8-bit grey, run-length, .pcx (default)", nullptr},
    {PictureFormat::png,  "png",  {".png"},         {PixelLayout::grey8}, "PNG: 8-bit grey, lossless, .png",             "png"},
    {PictureFormat::tiff, "tiff", {".tif", ".tiff"}, {PixelLayout::grey8}, "TIFF: 8-bit grey, lossless, .tif or .tiff",  "tiff"},
    {PictureFormat::pgm,  "pgm",  {".pgm"},         {PixelLayout::grey8}, "PGM (netpbm): 8-bit grey, .pgm",              "pgm"},
}};
// clang-format on

// Each row stands at its format's place, so that a format finds its row at once.
constexpr bool rows_in_order()
{
    for (std::size_t i = 0; i < kPictureFormats.size(); ++i) {
        if (static_cast<std::size_t>(kPictureFormats[i].format) != i) {
            return false;
        }
    }
    return true;
}
static_assert(rows_in_order(), "kPictureFormats holds one row per format, in the enum's order");

inline const PictureFormatRow& row_of(PictureFormat format)
{
    return kPictureFormats[static_cast<std::size_t>(format)];
}
inline const char* name_of(PictureFormat format)
{
    return row_of(format).name;
}
// The extension a saved file takes, with its dot, lower case.
inline std::string_view extension_of(PictureFormat format)
{
    return row_of(format).extensions[0];
}

// The format --format names.
std::optional<PictureFormat> format_named(std::string_view name);
// From a file name's extension, whatever its case.
std::optional<PictureFormat> format_of_file(std::string_view file_name);

// "pcx, png, tiff or pgm", for messages.
std::string format_names();
// ".pcx, .png, .tif, .tiff or .pgm".
std::string extension_names();
// One format's: ".tif or .tiff".
std::string extension_names(PictureFormat format);

// An encoder of `format` for pictures of `shape`; or why there is none (the format does not
// hold that layout, or its encoder cannot be had), in words for the user.
MadeEncoder make_encoder(PictureFormat format, PictureShape shape = kCardFrame);

}  // namespace format
