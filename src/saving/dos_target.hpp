// Where a DOS name of the operator's is on the host, through the drive map, or why it is
// nowhere, in the French the screens show: the one way U and A find their files.
#pragma once

#include <string>

#include "machine/files/dos_name_match.hpp"
#include "machine/files/dos_paths.hpp"
#include "saving/file_target.hpp"

namespace saving {

// `dos_name` is in code page 437. With `listings`, each folder is read for names in another
// case only once (a series looks up many names in one folder).
base::Result<FileTarget> dos_target(const machine::DriveMap& drives, const std::string& dos_name,
                                    machine::FolderListings* listings = nullptr);

}  // namespace saving
