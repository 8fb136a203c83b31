// The page at /: the live picture and the program's state, kept up to date by a little
// JavaScript of its own; nothing is fetched from anywhere but this server.
#pragma once

#include <string_view>

namespace host::web {

std::string_view index_page();

}  // namespace host::web
