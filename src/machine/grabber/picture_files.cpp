/*
 * Tells PCX files by their first byte, and lists a folder's entries without opening them to check
 * that they are pictures.
 */
#include "machine/grabber/picture_files.hpp"

#include <algorithm>
#include <fstream>
#include <system_error>

#include "machine/grabber/natural_order.hpp"
#include "pcx/pcx_header.hpp"

namespace machine {

bool is_pcx_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A missing or empty file gives end-of-file, which equals no byte value, so the answer is a
    // plain false.
    return in.get() == pcx::header::kZSoft;
}

base::Result<std::vector<std::filesystem::path>> folder_pictures(const std::string& folder)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    std::vector<fs::path> paths;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.front() == '.' || entry.is_directory(ec)) {
            continue;
        }
        paths.push_back(entry.path());
    }
    // A folder that cannot be opened skips the loop and is reported here, not as an empty one.
    if (ec) {
        return base::Failure{folder + ": " + ec.message(), ec.value()};
    }
    if (paths.empty()) {
        return base::Failure{folder + ": the folder holds no picture"};
    }
    // Directory iteration has no set order, so this sort alone decides it.
    std::sort(paths.begin(), paths.end(), [](const fs::path& a, const fs::path& b) {
        return natural_less(a.filename().native(), b.filename().native());
    });
    return paths;
}

}  // namespace machine
