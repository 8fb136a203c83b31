// A list in a sentence, in the operator's language: "pal, ntsc or instant".
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace text {

// The items joined by commas, the last two by the catalogue's "or".
std::string listed(std::span<const std::string_view> items);

}  // namespace text
