// Saving the frame in the two halves as the next numbered PCX file.
#pragma once

#include <string>

#include "machine/files/dos_paths.hpp"
#include "settings/frame.hpp"
#include "settings/run_state.hpp"

namespace pcx {

inline constexpr const char* kExtension = ".pcx";

// the_path, prefix, the number (at least three digits) and ".pcx", in code page 437.
std::string nom_de_fichier(const settings::RunState& state, int number);

struct SaveResult {
    bool ok = false;
    std::string fichier;  // the name as the operator knows it
    std::string reason;   // why it failed, in French (UTF-8)
};

// Adds 1 to compteur, then writes the file named after it. The file appears complete or
// not at all; an earlier file of the same name is replaced only by a complete one.
SaveResult sauvegarde(settings::RunState& state, const machine::DriveMap& drives, settings::ConstHalf pimagelow,
                      settings::ConstHalf pimagehi);

// The French reason for a failed save.
std::string reason_for(int error);

}  // namespace pcx
