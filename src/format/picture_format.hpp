// The picture formats frames are saved in, named as on the command line and in file names.
#pragma once

#include <optional>
#include <string_view>

namespace format {

enum class PictureFormat { pcx, png, tiff, pgm };

// "pcx", "png", "tiff" or "pgm".
std::optional<PictureFormat> format_named(std::string_view name);
// From a file name's extension, whatever its case: .pcx, .png, .tif or .tiff, .pgm.
std::optional<PictureFormat> format_of_file(std::string_view file_name);

const char* name_of(PictureFormat format);
// The extension a saved file takes, with its dot, lower case.
const char* extension_of(PictureFormat format);

}  // namespace format
