#include "saving/save_reasons.hpp"

#include <cerrno>
#include <cstring>

#include "machine/files/folder_protection.hpp"
#include "text/format.hpp"
#include "text/translate.hpp"
#include "ui/screen_text.hpp"

namespace saving {
namespace {

// A file that could be written but not in that folder: the folder is not ours to write,
// or it is sticky and the file and the folder are someone else's.
constexpr const char* kProtectedFolder = text::N_("répertoire protégé en écriture");

}  // namespace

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
    case EEXIST:
        return std::string(ui::screen_text("ce n'est pas un fichier"));  // a FIFO, a device, a socket: never replaced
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

std::string reason_for_save(int error, const std::string& folder, const std::string& name)
{
    const bool folders_refusal = (error == EACCES || error == EPERM) && machine::folder_protects(folder, name);
    return folders_refusal ? std::string(ui::screen_text(kProtectedFolder)) : reason_for(error);
}

}  // namespace saving
