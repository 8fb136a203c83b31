/*
 * Resolves a DOS name through the drive map and turns either way of failing, an unmapped drive or
 * an errno, into a Failure the screens can show.
 */
#include "saving/dos_target.hpp"

#include "saving/save_reasons.hpp"
#include "text/format.hpp"
#include "ui/screen_text.hpp"

namespace saving {

base::Result<FileTarget> dos_target(const machine::DriveMap& drives, const std::string& dos_name,
                                    machine::FolderListings* listings)
{
    machine::DriveMap::Resolved resolved = drives.resolve(dos_name, listings);
    // The drive letter is a single char with no terminator, so the view is given its length of 1.
    if (resolved.unmapped_drive != 0) {
        return base::Failure{
            text::format(ui::screen_text("lecteur %s: non attribué"), {std::string_view(&resolved.unmapped_drive, 1)})};
    }
    if (resolved.error != 0) {
        return base::Failure{reason_for(resolved.error), resolved.error};
    }
    return FileTarget{std::move(resolved.folder), std::move(resolved.name)};
}

}  // namespace saving
