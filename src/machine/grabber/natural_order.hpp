// File names in the order people number them, as `ls -v` sorts: "a2" before "a10".
#pragma once

#include <string_view>

namespace machine {

// Runs of digits compare as numbers (leading zeros apart: fewer zeros first, on a tie),
// everything else byte by byte.
bool natural_less(std::string_view a, std::string_view b);

}  // namespace machine
