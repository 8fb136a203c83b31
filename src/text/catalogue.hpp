// Which catalogue the program reads: the one of the locale's language, among those
// installed beside the program.
#pragma once

#include <string>

namespace text {

// The program's catalogues are share/locale/LANG/LC_MESSAGES/framegrab.mo.
inline constexpr const char* kDomain = "framegrab";

// Takes the language (LC_MESSAGES) and the character type (LC_CTYPE) from the
// environment, as every gettext program does: LANGUAGE, then LC_ALL, LC_MESSAGES and LANG.
// Numbers, times and the rest stay "C", so that records and screens keep their formats.
// The catalogues are read from `folder`, as UTF-8 whatever the locale's character set.
void use_catalogues(const std::string& folder);

// The share/locale folder beside the running program, found from /proc/self/exe: the
// build tree's when it runs from there, the installed one's once installed, wherever the
// prefix; empty when the program cannot tell where it is.
std::string catalogues_beside_program();

}  // namespace text
