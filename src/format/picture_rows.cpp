/*
 * Measures a shape's rows and walks a picture's parts row by row, in two passes: the first only
 * counts, the second calls back.
 */
#include "format/picture_rows.hpp"

#include <string>

namespace format {

std::size_t row_bytes(PictureShape shape)
{
    // Widened before multiplying, so the product is not limited to int.
    return static_cast<std::size_t>(shape.width) * static_cast<std::size_t>(frame::bytes_per_pixel(shape.layout));
}

base::Result<void> for_each_row(int width, int height, std::size_t row_size,
                                std::span<const std::span<const std::uint8_t>> parts,
                                const std::function<void(std::size_t, std::span<const std::uint8_t>)>& row)
{
    const auto rows_wanted = static_cast<std::size_t>(height);
    std::size_t rows = 0;
    for (std::span<const std::uint8_t> part : parts) {
        // row_size must not be zero. An empty part is accepted and adds no rows.
        if (part.size() % row_size != 0 || rows + part.size() / row_size > rows_wanted) {
            return base::Failure{"the picture is not " + std::to_string(width) + " x " + std::to_string(height)};
        }
        rows += part.size() / row_size;
    }
    if (rows != rows_wanted) {
        return base::Failure{"the picture has " + std::to_string(rows) + " rows, not " + std::to_string(height)};
    }
    // The index runs on across parts: two parts of two rows give 0 to 3.
    std::size_t index = 0;
    for (std::span<const std::uint8_t> part : parts) {
        for (std::size_t at = 0; at < part.size(); at += row_size) {
            row(index++, part.subspan(at, row_size));
        }
    }
    return {};
}

}  // namespace format
