// DOS file names are case-insensitive: finding the host entry a DOS name stands for.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace machine {

// True when the two code-page-437 names differ at most in letter case.
bool same_dos_name(std::string_view a, std::string_view b);

// The host name (UTF-8) of the entry of folder `dirfd` that DOS would open for
// `cp437_name`: the name exactly as typed when it exists, otherwise one that differs only
// in case, otherwise nothing.
std::optional<std::string> find_entry(int dirfd, std::string_view cp437_name);

}  // namespace machine
