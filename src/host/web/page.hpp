// The page at /: the live picture and the program's state, kept up to date by a little
// JavaScript of its own; nothing is fetched from anywhere but this server.
#pragma once

#include <string>
#include <string_view>

namespace host::web {

// The page in the operator's language, made afresh: its words are looked up in the
// catalogue and escaped so that no translation can end the script they stand in.
std::string page_in_language();

// The page as every request is answered, made once.
std::string_view index_page();

}  // namespace host::web
