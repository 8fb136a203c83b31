#include "machine/files/dos_name_match.hpp"

#include <algorithm>
#include <cstdint>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "machine/vga/cp437.hpp"

namespace machine {
namespace {

// Code page 437's letter pairs beyond ASCII, lower case first.
constexpr std::uint8_t kPairs[][2] = {{0x87, 0x80}, {0x81, 0x9A}, {0x82, 0x90}, {0x84, 0x8E},
                                      {0x86, 0x8F}, {0x91, 0x92}, {0x94, 0x99}, {0xA4, 0xA5}};

std::uint8_t dos_upper(std::uint8_t c)
{
    if (c >= 'a' && c <= 'z') {
        return static_cast<std::uint8_t>(c - 'a' + 'A');
    }
    for (const auto& pair : kPairs) {
        if (c == pair[0]) {
            return pair[1];
        }
    }
    return c;
}

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

}  // namespace

bool same_dos_name(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return dos_upper(static_cast<std::uint8_t>(x)) == dos_upper(static_cast<std::uint8_t>(y));
           });
}

std::optional<std::string> find_entry(int dirfd, std::string_view cp437_name)
{
    std::string typed = cp437::to_utf8(cp437_name);
    struct stat st {};
    if (::fstatat(dirfd, typed.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        return typed;
    }
    int listing = ::openat(dirfd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) {
        return std::nullopt;
    }
    std::unique_ptr<DIR, DirCloser> dir(::fdopendir(listing));
    if (!dir) {
        ::close(listing);
        return std::nullopt;
    }
    // Several names may differ only in case on the host; the smallest is taken, so that
    // the same text always finds the same entry.
    std::optional<std::string> found;
    while (const dirent* entry = ::readdir(dir.get())) {
        std::string_view host(entry->d_name);
        // Each letter pair is spelt with as many UTF-8 bytes in either case.
        if (host.size() != typed.size()) {
            continue;
        }
        std::string as_dos = cp437::from_utf8(host);
        // A host name that code page 437 cannot spell is never what the operator typed.
        if (!same_dos_name(as_dos, cp437_name) || cp437::to_utf8(as_dos) != host) {
            continue;
        }
        if (!found || host < *found) {
            found = std::string(host);
        }
    }
    return found;
}

}  // namespace machine
