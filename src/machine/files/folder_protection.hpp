// Why a save was refused when the file itself could be written: replacing a file, or
// making one, needs the folder to take a new name, which its owner may not allow.
#pragma once

#include <string>

namespace machine {

// Whether this user may not make or replace `name` in `folder` because of the folder: it
// is not writable (or searchable) for us, or it is sticky (as /tmp) and `name` is someone
// else's file in someone else's folder. False when `name` itself may not be written:
// that is the file's own refusal.
bool folder_protects(const std::string& folder, const std::string& name);

}  // namespace machine
