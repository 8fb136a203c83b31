// The picture formats frames are saved in, one row each: its name on the command line, its
// files' extensions, the pixel layouts its files hold, its help line and its encoder. The
// option, the extension detection, the error texts and the help are all made from it, so a
// format is added here, with the maker of its encoder.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "format/ffmpeg_encoder.hpp"
#include "format/frame_encoder.hpp"
#include "format/pcx_frame_encoder.hpp"
#include "format/pixel_layout.hpp"
#include "format/png_encoder.hpp"

namespace format {

enum class PictureFormat : std::uint8_t { pcx, png, tiff, pgm, ppm };

struct PictureFormatRow {
    PictureFormat format;
    const char* name;                            // as --format takes it
    std::array<std::string_view, 2> extensions;  // with the dot, lower case; saved files take the first
    Layouts layouts;                             // what its files can hold
    const char* help;                            // --help's line for --format=NAME
    MadeEncoder (*make_encoder)(PictureShape);   // its encoder, for pictures of a shape it holds
};

// clang-format off
inline constexpr Layouts kGrey8{PixelLayout::grey8};
inline constexpr Layouts kGrey{PixelLayout::grey8, PixelLayout::grey16};
inline constexpr Layouts kGreyAndRgb{PixelLayout::grey8, PixelLayout::grey16, PixelLayout::rgb24};
inline constexpr Layouts kRgb{PixelLayout::rgb24};
inline constexpr std::array<PictureFormatRow, 5> kPictureFormats = {{
    // format            name    extensions         layouts     help                                                     encoder
    {PictureFormat::pcx,  "pcx",  {".pcx"},          kGrey8,     "PCX: 8-bit grey, run-length, .pcx (default)",           make_pcx_encoder},
    {PictureFormat::png,  "png",  {".png"},          kGreyAndRgb, "PNG: 8- or 16-bit grey or RGB, lossless, .png",        make_png_encoder},
    {PictureFormat::tiff, "tiff", {".tif", ".tiff"}, kGreyAndRgb, "TIFF: 8- or 16-bit grey or RGB, .tif or .tiff",       make_tiff_encoder},
    {PictureFormat::pgm,  "pgm",  {".pgm"},          kGrey,      "PGM (netpbm): 8- or 16-bit grey, .pgm",                 make_pgm_encoder},
    {PictureFormat::ppm,  "ppm",  {".ppm"},          kRgb,       "PPM (netpbm): RGB, .ppm",                               make_ppm_encoder},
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

// Whether `format`'s files can hold pictures of every layout of `layouts`; otherwise why
// not, naming the formats that can.
base::Result<void> check_layouts(PictureFormat format, Layouts layouts);

// An encoder of `format` for pictures of `shape`; or why there is none (the format does not
// hold that layout, or its encoder cannot be had), in words for the user.
MadeEncoder make_encoder(PictureFormat format, PictureShape shape = kCardFrame);

}  // namespace format
