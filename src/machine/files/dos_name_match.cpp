/*
 * Finds the host file that a typed DOS name refers to, ignoring case the way DOS does. Both names
 * are turned into a key, and equal keys match. find_entry tries the exact name first, then
 * searches by key, either in the listings it is given or by reading the folder anew.
 * FolderListings reads a folder at its first lookup; after that only add() changes the listing.
 * Among names read with the same key the bytewise smallest wins, so the order of the folder's
 * entries does not matter.
 */
#include "machine/files/dos_name_match.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "machine/vga/cp437.hpp"

namespace machine {
namespace {

// DOS's upper case of every code page 437 byte: ASCII letters and the accented pairs.
constexpr std::array<std::uint8_t, 256> make_upper_table()
{
    std::array<std::uint8_t, 256> table{};
    for (int c = 0; c < 256; ++c) {
        table[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    }
    // Lower case first: ç ü é ä å æ ö ñ.
    constexpr std::array<std::array<std::uint8_t, 2>, 8> kPairs = {{{0x87, 0x80},
                                                                    {0x81, 0x9A},
                                                                    {0x82, 0x90},
                                                                    {0x84, 0x8E},
                                                                    {0x86, 0x8F},
                                                                    {0x91, 0x92},
                                                                    {0x94, 0x99},
                                                                    {0xA4, 0xA5}}};
    // Bytes without a pair stand for themselves: 0x85, à, has no capital in code page 437.
    for (const std::array<std::uint8_t, 2>& pair : kPairs) {
        table[pair[0]] = pair[1];
    }
    return table;
}

constexpr std::array<std::uint8_t, 256> kUpper = make_upper_table();

// The name as DOS compares it: code page 437, upper case.
std::string key_of_typed(std::string_view cp437_name)
{
    std::string key(cp437_name.size(), '\0');
    std::transform(cp437_name.begin(), cp437_name.end(), key.begin(),
                   [](char c) { return static_cast<char>(kUpper[static_cast<std::uint8_t>(c)]); });
    return key;
}

// The same for a host name; nothing for a name that code page 437 cannot spell, which is
// never what the operator typed.
std::optional<std::string> key_of_host(std::string_view host)
{
    bool ascii = std::all_of(host.begin(), host.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii) {
        return key_of_typed(host);
    }
    std::string as_dos = cp437::from_utf8(host);
    // Only a name that survives the round trip byte for byte gets a key. An e with a separate
    // combining accent does not: the code page has only the single é.
    if (cp437::to_utf8(as_dos) != host) {
        return std::nullopt;
    }
    return key_of_typed(as_dos);
}

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

// Calls `each(host_name, key)` for every entry of the folder that DOS could name.
template <typename Each> void read_folder(int dirfd, Each each)
{
    // Opening "." gives a descriptor with its own read position, which closedir will close; dirfd
    // stays open and unmoved for the caller.
    int listing = ::openat(dirfd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that cannot be opened looks like an empty one.
    if (listing < 0) {
        return;
    }
    std::unique_ptr<DIR, DirCloser> dir(::fdopendir(listing));
    // fdopendir takes the descriptor over only on success.
    if (!dir) {
        ::close(listing);
        return;
    }
    while (const dirent* entry = ::readdir(dir.get())) {
        std::string_view host(entry->d_name);
        if (host == "." || host == "..") {
            continue;
        }
        if (std::optional<std::string> key = key_of_host(host)) {
            each(host, *key);
        }
    }
}

void keep_smallest(std::optional<std::string>& found, std::string_view host)
{
    // README.TXT beats readme.txt, as R is 0x52 and r is 0x72. The name is copied because host
    // points into an entry that the next readdir may overwrite.
    if (!found || host < *found) {
        found = std::string(host);
    }
}

}  // namespace

std::optional<std::string> FolderListings::find(int dirfd, const std::string& folder, std::string_view cp437_name)
{
    // dirfd must be open on the folder that `folder` names, spelled the same way each time, since
    // that text is the cache key.
    auto listing = folders_.find(folder);
    if (listing == folders_.end()) {
        listing = folders_.emplace(folder, std::map<std::string, std::string>{}).first;
        auto& names = listing->second;
        read_folder(dirfd, [&names](std::string_view host, const std::string& key) {
            auto [at, added] = names.emplace(key, host);
            if (!added && host < at->second) {
                at->second = host;
            }
        });
    }
    auto entry = listing->second.find(key_of_typed(cp437_name));
    if (entry == listing->second.end()) {
        return std::nullopt;
    }
    return entry->second;
}

void FolderListings::add(const std::string& folder, const std::string& host_name)
{
    auto listing = folders_.find(folder);
    std::optional<std::string> key = key_of_host(host_name);
    // A folder not yet listed needs nothing, as its first lookup reads what is there by then. An
    // entry already under the key stays.
    if (listing != folders_.end() && key) {
        listing->second.emplace(*key, host_name);
    }
}

std::optional<std::string> find_entry(int dirfd, std::string_view cp437_name, FolderListings* listings,
                                      const std::string& folder)
{
    std::string typed = cp437::to_utf8(cp437_name);
    struct stat st {};
    // Looks at the link itself, so a symbolic link to nothing still counts as an existing entry.
    if (::fstatat(dirfd, typed.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        return typed;
    }
    if (listings != nullptr) {
        return listings->find(dirfd, folder, cp437_name);
    }
    const std::string wanted = key_of_typed(cp437_name);
    std::optional<std::string> found;
    read_folder(dirfd, [&](std::string_view host, const std::string& key) {
        if (key == wanted) {
            keep_smallest(found, host);
        }
    });
    return found;
}

}  // namespace machine
