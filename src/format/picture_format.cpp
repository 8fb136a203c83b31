/*
 * Translates between picture formats, their names and file extensions. One table serves lookups in
 * both directions, and format_of_file() reduces a path to a lower-case extension before asking
 * format_named().
 */
#include "format/picture_format.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <utility>

namespace format {
namespace {

// The texts are string literals, which end in a null; name_of() relies on that when it returns
// data() as a C string.
constexpr std::array<std::pair<std::string_view, PictureFormat>, 4> kNames = {{
    {"pcx", PictureFormat::pcx},
    {"png", PictureFormat::png},
    {"tiff", PictureFormat::tiff},
    {"pgm", PictureFormat::pgm},
}};

}  // namespace

std::optional<PictureFormat> format_named(std::string_view name)
{
    // Compares exactly, so "PNG" is not found unless the caller lowers it first.
    for (const auto& [text, format] : kNames) {
        if (name == text) {
            return format;
        }
    }
    return std::nullopt;
}

std::optional<PictureFormat> format_of_file(std::string_view file_name)
{
    const std::size_t slash = file_name.rfind('/');
    std::string_view base = slash == std::string_view::npos ? file_name : file_name.substr(slash + 1);
    const std::size_t dot = base.rfind('.');
    // "shots/a.b.TIF" yields "TIF", but ".png" is a hidden file without an extension. A name
    // ending in a dot passes here and fails in the table.
    if (dot == std::string_view::npos || dot == 0) {
        return std::nullopt;
    }
    std::string extension(base.substr(dot + 1));
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == "tif") {
        return PictureFormat::tiff;
    }
    return format_named(extension);
}

const char* name_of(PictureFormat format)
{
    for (const auto& [text, named] : kNames) {
        if (named == format) {
            return text.data();
        }
    }
    return "pcx";
}

const char* extension_of(PictureFormat format)
{
    switch (format) {
    case PictureFormat::png:
        return ".png";
    case PictureFormat::tiff:
        return ".tif";
    case PictureFormat::pgm:
        return ".pgm";
    case PictureFormat::pcx:
        break;
    }
    return ".pcx";
}

}  // namespace format
