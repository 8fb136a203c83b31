/*
 * Answers questions about the picture formats by searching kPictureFormats: which format a name or
 * file name means, what to list in messages, and which layouts a format holds. make_encoder ties
 * these together, checking the layout before it calls the row's own maker. No format is
 * special-cased here, so a new table row is picked up by all of these functions.
 */
#include "format/picture_format.hpp"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <vector>

namespace format {
namespace {

// "a, b, c or d".
std::string listed(const std::vector<std::string_view>& items)
{
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) {
            // The last item gets " or " and those between get a comma: three items give "a, b or
            // c", one stands alone, and none gives an empty string.
            out += i + 1 == items.size() ? " or " : ", ";
        }
        out += items[i];
    }
    return out;
}

// A row's extensions, after those already listed.
void add_extensions(const PictureFormatRow& row, std::vector<std::string_view>& extensions)
{
    // A format with a single extension leaves its second slot empty, which would otherwise show up
    // as a blank item in the list.
    std::copy_if(row.extensions.begin(), row.extensions.end(), std::back_inserter(extensions),
                 [](std::string_view e) { return !e.empty(); });
}

}  // namespace

std::optional<PictureFormat> format_named(std::string_view name)
{
    // The match is exact, case included: "png" is found, "PNG" is not.
    const auto* row = std::find_if(kPictureFormats.begin(), kPictureFormats.end(),
                                   [name](const PictureFormatRow& r) { return name == r.name; });
    return row != kPictureFormats.end() ? std::optional(row->format) : std::nullopt;
}

std::optional<PictureFormat> format_of_file(std::string_view file_name)
{
    // The directory goes first, so that a dot in it is not taken for an extension: "run.1/frame"
    // has none.
    const std::size_t slash = file_name.rfind('/');
    std::string_view base = slash == std::string_view::npos ? file_name : file_name.substr(slash + 1);
    const std::size_t dot = base.rfind('.');
    // A leading dot marks a hidden file, so a file called just ".png" has no extension.
    if (dot == std::string_view::npos || dot == 0) {
        return std::nullopt;
    }
    std::string extension(base.substr(dot));
    // std::tolower is undefined for negative values, hence the unsigned char. "SCAN.TIFF" yields
    // ".tiff", the second extension in TIFF's row.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const PictureFormatRow& row : kPictureFormats) {
        if (std::find(row.extensions.begin(), row.extensions.end(), extension) != row.extensions.end()) {
            return row.format;
        }
    }
    return std::nullopt;
}

std::string format_names()
{
    std::vector<std::string_view> names(kPictureFormats.size());
    std::transform(kPictureFormats.begin(), kPictureFormats.end(), names.begin(),
                   [](const PictureFormatRow& row) { return std::string_view(row.name); });
    return listed(names);
}

std::string extension_names()
{
    std::vector<std::string_view> extensions;
    for (const PictureFormatRow& row : kPictureFormats) {
        add_extensions(row, extensions);
    }
    return listed(extensions);
}

std::string extension_names(PictureFormat format)
{
    std::vector<std::string_view> extensions;
    add_extensions(row_of(format), extensions);
    return listed(extensions);
}

base::Result<void> check_layouts(PictureFormat format, Layouts layouts)
{
    const PictureFormatRow& row = row_of(format);
    for (PixelLayout layout : frame::kAllLayouts) {
        if (!layouts.holds(layout) || row.layouts.holds(layout)) {
            continue;
        }
        // For RGB pictures as PGM the message reads "pgm files cannot hold RGB pictures (png, tiff
        // or ppm can)". The first layout that does not fit ends the check.
        std::vector<std::string_view> able;
        for (const PictureFormatRow& other : kPictureFormats) {
            if (other.layouts.holds(layout)) {
                able.emplace_back(other.name);
            }
        }
        return base::Failure{std::string(row.name) + " files cannot hold " + name_of(layout) + " pictures (" +
                             listed(able) + " can)"};
    }
    return {};
}

MadeEncoder make_encoder(PictureFormat format, PictureShape shape)
{
    const PictureFormatRow& row = row_of(format);
    // This has to come before the maker: make_pcx_encoder, for one, does not refuse a layout
    // itself.
    if (base::Result<void> holds = check_layouts(format, {shape.layout}); !holds) {
        return holds.error();
    }
    return row.make_encoder(shape);
}

}  // namespace format
