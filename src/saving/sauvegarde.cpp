/*
 * Saves one frame as a numbered file in steps that share a SaveResult: name it, encode the
 * picture, write the bytes, flush the folder. A step that fails leaves its reason in the result,
 * and ok becomes true only once the bytes are written. The naming step also works alone, for
 * callers that write their files another way.
 */
#include "saving/sauvegarde.hpp"

#include "machine/files/durable_file.hpp"
#include "machine/files/file_size_signal.hpp"
#include "machine/stop.hpp"
#include "saving/dos_target.hpp"

namespace saving {

std::string nom_de_fichier(const settings::RunState& state, int number, std::string_view extension)
{
    std::string fichier = state.the_path + state.prefix;
    // Pads to three digits and never cuts: 7 gives 007, 42 gives 042, 1000 stays 1000.
    if (number < 10) {
        fichier += "00";
    } else if (number < 100) {
        fichier += "0";
    }
    return fichier + std::to_string(number) + std::string(extension);
}

SaveResult name_next_file(settings::RunState& state, std::string_view extension)
{
    // Counted up before the prefix is checked, so a refused name uses up its number too. From a
    // compteur of 0 the first file is 001.
    state.compteur = static_cast<std::int16_t>(state.compteur + 1);
    SaveResult result;
    result.fichier = nom_de_fichier(state, state.compteur, extension);
    // The prefix names a file, never a folder: with a separator in it the picture would
    // land outside the save directory.
    if (state.prefix.find_first_of("/\\") != std::string::npos) {
        result.reason = "préfixe invalide (ni / ni \\)";
    }
    return result;
}

void save_bytes(SaveResult& result, const machine::DriveMap& drives, std::span<const std::uint8_t> bytes)
{
    base::Result<FileTarget> target = dos_target(drives, result.fichier);
    if (!target) {
        result.reason = target.error().reason;
        result.error = target.error().code;
        return;
    }
    int error = 0;
    {
        // Held for the write alone: the scope ends before the error is put into words.
        const machine::FileSizeSignalHeld file_size_limit_is_an_error;
        error = machine::write_durably(target->folder, target->name, bytes);
    }
    if (error != 0) {
        result.reason = reason_for_save(error, target->folder, target->name);
        result.error = error;
        return;
    }
    result.ok = true;
    result.folder = target->folder;
    result.host_path = target->host_path();
}

void flush_folder(SaveResult& result)
{
    // A save that already failed keeps its first reason; it has no folder to flush.
    if (!result.ok) {
        return;
    }
    if (int error = machine::sync_folder(result.folder); error != 0) {
        result.ok = false;
        result.reason = reason_for(error);
        result.error = error;
    }
}

SaveResult sauvegarde(settings::RunState& state, const machine::DriveMap& drives, frame::ConstHalf pimagelow,
                      frame::ConstHalf pimagehi, format::PictureFormat format, const frame::NativePicture* native)
{
    SaveResult result = name_next_file(state, format::extension_of(format));
    if (!result.reason.empty()) {
        return result;
    }
    machine::check_stop();  // a stop signal starts no new file
    // The encoder is made for the shape of the same picture that is encoded below, so both choices
    // must turn on native. When native is given, the two halves are not used.
    format::MadeEncoder encoder =
        format::make_encoder(format, native != nullptr ? format::shape_of(*native) : format::kCardFrame);
    base::Result<std::span<const std::uint8_t>> bytes =
        !encoder            ? base::Result<std::span<const std::uint8_t>>(encoder.error())
        : native != nullptr ? format::encode_native(**encoder, *native)
                            : format::encode_frame(**encoder, pimagelow, pimagehi);
    // The encoder's own words are replaced by kNotEncoded, and error stays 0 because no errno lies
    // behind it.
    if (!bytes) {
        result.reason = kNotEncoded;
        return result;
    }
    save_bytes(result, drives, *bytes);
    flush_folder(result);
    return result;
}

}  // namespace saving
