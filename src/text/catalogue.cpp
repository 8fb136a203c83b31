#include "text/catalogue.hpp"

#include <clocale>
#include <filesystem>
#include <libintl.h>
#include <system_error>

// The build passes where the catalogues are installed, relative to the program's folder.
#ifndef FRAMEGRAB_LOCALE_FROM_PROGRAM
#define FRAMEGRAB_LOCALE_FROM_PROGRAM "../share/locale"
#endif

namespace text {

void use_catalogues(const std::string& folder)
{
    std::setlocale(LC_MESSAGES, "");
    std::setlocale(LC_CTYPE, "");
    if (!folder.empty()) {
        ::bindtextdomain(kDomain, folder.c_str());
    }
    // The screens turn UTF-8 into their own glyphs: a locale of another character set
    // must not have the catalogue converted first.
    ::bind_textdomain_codeset(kDomain, "UTF-8");
}

std::string catalogues_beside_program()
{
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || program.empty()) {
        return {};
    }
    return (program.parent_path() / FRAMEGRAB_LOCALE_FROM_PROGRAM).lexically_normal().string();
}

}  // namespace text
