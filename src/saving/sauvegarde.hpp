// U's save: the frame in the two halves as the next numbered file of the save directory,
// in the format the run saves in; and the naming and writing of one file that A shares.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "format/picture_format.hpp"
#include "frame/frame.hpp"
#include "frame/native_picture.hpp"
#include "machine/files/dos_paths.hpp"
#include "saving/save_reasons.hpp"
#include "settings/run_state.hpp"

namespace saving {

inline constexpr std::string_view kExtension = ".pcx";

// the_path, prefix, the number (at least three digits) and the extension (".pcx" unless
// the run saves in another format), in code page 437.
std::string nom_de_fichier(const settings::RunState& state, int number, std::string_view extension = kExtension);

struct SaveResult {
    bool ok = false;
    std::string fichier;    // the name as the operator knows it
    std::string reason;     // why it failed, in French (UTF-8)
    int error = 0;          // the errno behind the reason, when there is one
    std::string folder;     // the host folder it went to, once saved
    std::string host_path;  // and the host file
};

// Adds 1 to compteur and names the file after it; a prefix that would lead out of the save
// directory is refused here (the result's reason is set).
SaveResult name_next_file(settings::RunState& state, std::string_view extension = kExtension);

// Writes a whole file's bytes under the DOS name `result.fichier`: the file appears
// complete and flushed or not at all, and replaces an earlier one only when that one may
// be written. The folder is not flushed yet (flush_folder).
void save_bytes(SaveResult& result, const machine::DriveMap& drives, std::span<const std::uint8_t> bytes);

// Flushes the folder a saved file went to, so that its name is on the disk too; a failure
// turns the result into one.
void flush_folder(SaveResult& result);

// U's whole save: names the next file, encodes the frame in `format` (or, given `native`,
// the source's own picture of it), saves it and flushes its folder.
SaveResult sauvegarde(settings::RunState& state, const machine::DriveMap& drives, frame::ConstHalf pimagelow,
                      frame::ConstHalf pimagehi, format::PictureFormat format = format::PictureFormat::pcx,
                      const frame::NativePicture* native = nullptr);

}  // namespace saving
