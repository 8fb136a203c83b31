// Which files a picture source reads: whether a file is PCX (read by the program's own
// reader, the rest through FFmpeg's libraries), and the pictures of a folder in the order
// it shows them.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "base/result.hpp"

namespace machine {

bool is_pcx_file(const std::string& path);

// The folder's files but hidden ones and sub-folders, in natural order (a2 before a10);
// why not when it cannot be read or holds none.
base::Result<std::vector<std::filesystem::path>> folder_pictures(const std::string& folder);

}  // namespace machine
