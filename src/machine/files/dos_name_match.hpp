// DOS file names are case-insensitive: finding the host entry a DOS name stands for.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace machine {

// What a run of saves has seen of its folders: each folder is read once, and then kept up
// to date with the files these saves add. A series looks up 999 new names in a folder
// that grows to 999 files; reading it whole for each would cost more than the file.
class FolderListings {
public:
    // Entry `cp437_name` of `folder` (open as `dirfd`), as find_entry gives it.
    std::optional<std::string> find(int dirfd, const std::string& folder, std::string_view cp437_name);
    // A file these saves gave the name `host_name` in `folder`.
    void add(const std::string& folder, const std::string& host_name);

private:
    std::map<std::string, std::map<std::string, std::string>> folders_;  // folder -> DOS key -> host name
};

// The host name (UTF-8) of the entry of folder `dirfd` that DOS would open for
// `cp437_name`: the name exactly as typed when it exists, otherwise one that differs only
// in case (the smallest, when several do), otherwise nothing. With `listings`, the folder
// is read only the first time.
std::optional<std::string> find_entry(int dirfd, std::string_view cp437_name, FolderListings* listings = nullptr,
                                      const std::string& folder = {});

}  // namespace machine
