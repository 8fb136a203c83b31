// Text as a JSON string: quoted, escaped, and valid UTF-8 whatever bytes a file name holds.
#pragma once

#include <string>
#include <string_view>

namespace host::web {

// A byte that is not part of a well-formed UTF-8 sequence becomes U+FFFD.
std::string json_string(std::string_view text);

}  // namespace host::web
