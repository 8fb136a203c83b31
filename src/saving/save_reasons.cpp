#include "saving/save_reasons.hpp"

#include <cerrno>
#include <cstring>

#include "machine/files/folder_protection.hpp"

namespace saving {
namespace {

// A file that could be written but not in that folder: the folder is not ours to write,
// or it is sticky and the file and the folder are someone else's.
constexpr const char* kProtectedFolder = "répertoire protégé en écriture";

}  // namespace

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
        return "disque plein";
    case EFBIG:
        return "fichier trop grand";
    case EDQUOT:
        return "quota dépassé";
    case EROFS:
        return "disque en lecture seule";
    case EISDIR:
        return "c'est un répertoire";
    case EEXIST:
        return "ce n'est pas un fichier";  // a FIFO, a device, a socket: never replaced
    case ENAMETOOLONG:
        return "nom trop long";
    case EMLINK:
    case ELOOP:
        return "trop de liens";
    case EIO:
        return "erreur d'entrée-sortie";
    case EMFILE:
    case ENFILE:
        return "trop de fichiers ouverts";
    case ENODEV:
    case ENXIO:
        return "périphérique absent";
    default: {
        const char* name = ::strerrorname_np(error);
        return std::string("erreur système ") + (name != nullptr ? name : std::to_string(error));
    }
    }
}

std::string reason_for_save(int error, const std::string& folder, const std::string& name)
{
    const bool folders_refusal = (error == EACCES || error == EPERM) && machine::folder_protects(folder, name);
    return folders_refusal ? kProtectedFolder : reason_for(error);
}

}  // namespace saving
