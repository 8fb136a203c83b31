// Walks the rows an encoder is handed (in parts, top to bottom) and holds them to its shape,
// so that every encoder refuses a picture of another size in the same words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

#include "base/result.hpp"
#include "format/pixel_layout.hpp"

namespace format {

// Bytes in one of the shape's rows.
std::size_t row_bytes(PictureShape shape);

// Calls `row` with each row's index and bytes (`row_size` of them), in order; fails, before
// calling it at all, when the parts do not add up to `height` such rows. `width` is for the
// message.
base::Result<void> for_each_row(int width, int height, std::size_t row_size,
                                std::span<const std::span<const std::uint8_t>> parts,
                                const std::function<void(std::size_t, std::span<const std::uint8_t>)>& row);

}  // namespace format
