#include "saving/sauvegarde.hpp"

#include <cerrno>
#include <cstring>

#include "machine/files/durable_file.hpp"
#include "machine/files/file_size_signal.hpp"
#include "machine/files/folder_protection.hpp"
#include "machine/stop.hpp"
#include "saving/frame_file.hpp"
#include "text/format.hpp"
#include "text/translate.hpp"
#include "ui/screen_text.hpp"

namespace saving {
namespace {

// A file that could be written but not in that folder: the folder is not ours to write,
// or it is sticky and the file and the folder are someone else's.
constexpr std::string_view kProtectedFolder = text::N_("répertoire protégé en écriture");

}  // namespace

std::string nom_de_fichier(const settings::RunState& state, int number, std::string_view extension)
{
    std::string fichier = state.the_path + state.prefix;
    if (number < 10) {
        fichier += "00";
    } else if (number < 100) {
        fichier += "0";
    }
    return fichier + std::to_string(number) + std::string(extension);
}

std::string reason_for(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return std::string(ui::screen_text("répertoire introuvable"));
    case EACCES:
    case EPERM:
        return std::string(ui::screen_text("accès refusé"));
    case ENOSPC:
        return std::string(ui::screen_text("disque plein"));
    case EFBIG:
        return std::string(ui::screen_text("fichier trop grand"));
    case EDQUOT:
        return std::string(ui::screen_text("quota dépassé"));
    case EROFS:
        return std::string(ui::screen_text("disque en lecture seule"));
    case EISDIR:
        return std::string(ui::screen_text("c'est un répertoire"));
    case ENAMETOOLONG:
        return std::string(ui::screen_text("nom trop long"));
    case EMLINK:
    case ELOOP:
        return std::string(ui::screen_text("trop de liens"));
    case EIO:
        return std::string(ui::screen_text("erreur d'entrée-sortie"));
    case EMFILE:
    case ENFILE:
        return std::string(ui::screen_text("trop de fichiers ouverts"));
    case ENODEV:
    case ENXIO:
        return std::string(ui::screen_text("périphérique absent"));
    default: {
        const char* name = ::strerrorname_np(error);
        const std::string number = std::to_string(error);
        return text::format(ui::screen_text("erreur système %s"), {name != nullptr ? name : std::string_view(number)});
    }
    }
}

std::string unmapped_drive_reason(char drive)
{
    return text::format(ui::screen_text("lecteur %s: non attribué"), {std::string_view(&drive, 1)});
}

std::string reason_for_save(int error, const std::string& folder, const std::string& name)
{
    const bool folders_refusal = (error == EACCES || error == EPERM) && machine::folder_protects(folder, name);
    return folders_refusal ? std::string(ui::screen_text(kProtectedFolder)) : reason_for(error);
}

SaveResult name_next_file(settings::RunState& state, std::string_view extension)
{
    state.compteur = static_cast<std::int16_t>(state.compteur + 1);
    SaveResult result;
    result.fichier = nom_de_fichier(state, state.compteur, extension);
    // The prefix names a file, never a folder: with a separator in it the picture would
    // land outside the save directory.
    if (state.prefix.find_first_of("/\\") != std::string::npos) {
        result.reason = ui::screen_text("préfixe invalide (ni / ni \\)");
    }
    return result;
}

void save_bytes(SaveResult& result, const machine::DriveMap& drives, std::span<const std::uint8_t> bytes)
{
    machine::DriveMap::Resolved target = drives.resolve(result.fichier);
    if (target.unmapped_drive != 0) {
        result.reason = unmapped_drive_reason(target.unmapped_drive);
        return;
    }
    int error = target.error;
    if (error == 0) {
        const machine::FileSizeSignalHeld file_size_limit_is_an_error;
        error = machine::write_durably(target.folder, target.name, bytes);
    }
    if (error != 0) {
        result.reason = reason_for_save(error, target.folder, target.name);
        return;
    }
    result.ok = true;
    result.folder = target.folder;
    result.host_path = target.host_path();
}

void flush_folder(SaveResult& result)
{
    if (!result.ok) {
        return;
    }
    if (int error = machine::sync_folder(result.folder); error != 0) {
        result.ok = false;
        result.reason = reason_for(error);
    }
}

SaveResult sauvegarde(settings::RunState& state, const machine::DriveMap& drives, frame::ConstHalf pimagelow,
                      frame::ConstHalf pimagehi, format::PictureFormat format)
{
    SaveResult result = name_next_file(state, format::extension_of(format));
    if (!result.reason.empty()) {
        return result;
    }
    machine::check_stop();  // a stop signal starts no new file
    FrameFile file(format);
    std::string error;
    std::span<const std::uint8_t> bytes = file.encode(pimagelow, pimagehi, error);
    if (bytes.empty()) {
        result.reason = ui::screen_text(kNotEncoded);
        return result;
    }
    save_bytes(result, drives, bytes);
    flush_folder(result);
    return result;
}

}  // namespace saving
