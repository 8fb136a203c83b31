/*
 * Saves a frame's two halves under the next numbered name. The counter moves first, then the name
 * is built, checked and resolved to a host path, and only then is the file created, filled and
 * committed. The first step that fails leaves its reason in the result and ends the save.
 */
#include "pcx/sauvegarde.hpp"

#include <cerrno>
#include <cstring>

#include "machine/files/atomic_file.hpp"
#include "pcx/frame_encoder.hpp"

namespace pcx {

std::string nom_de_fichier(const settings::RunState& state, int number)
{
    // The two parts are joined as they are, so the_path must bring its own trailing separator.
    std::string fichier = state.the_path + state.prefix;
    // Pads to three digits: 7 gives 007 and 42 gives 042, while 1000 keeps its four.
    if (number < 10) {
        fichier += "00";
    } else if (number < 100) {
        fichier += "0";
    }
    return fichier + std::to_string(number) + kExtension;
}

std::string reason_for(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return "répertoire introuvable";
    case EACCES:
    case EPERM:
        return "accès refusé";
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return "disque plein";
    case EROFS:
        return "système de fichiers en lecture seule";
    default:
        return std::strerror(error);
    }
}

SaveResult sauvegarde(settings::RunState& state, const machine::DriveMap& drives, settings::ConstHalf pimagelow,
                      settings::ConstHalf pimagehi)
{
    // Advances before any check, so a failed save uses up its number too. Starting from 0, the
    // first file is 001.
    state.compteur = static_cast<std::int16_t>(state.compteur + 1);
    SaveResult result;
    result.fichier = nom_de_fichier(state, state.compteur);
    // The prefix names a file, never a folder: with a separator in it the picture would
    // land outside the save directory.
    if (state.prefix.find_first_of("/\\") != std::string::npos) {
        result.reason = "préfixe de nom invalide (pas de / ni de \\)";
        return result;
    }
    machine::DriveMap::Resolved target = drives.resolve(result.fichier);
    if (target.unmapped_drive != 0) {
        result.reason = std::string("lecteur ") + target.unmapped_drive + ": non attribué";
        return result;
    }
    machine::AtomicFile file;
    int error = file.create(target.host_path);
    // One variable carries the outcome of both create and commit to the test below.
    if (error == 0) {
        encode_frame(file.writer(), pimagelow, pimagehi);
        error = file.commit();
    }
    if (error != 0) {
        result.reason = reason_for(error);
        return result;
    }
    result.ok = true;
    return result;
}

}  // namespace pcx
