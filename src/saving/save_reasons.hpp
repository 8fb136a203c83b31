// Why a save failed, in the operator's language as the screens show it (ui/screen_text.hpp),
// from the errno behind it.
#pragma once

#include <string>

#include "text/translate.hpp"

namespace saving {

// Why a frame could not be turned into a file (the picture's encoder failed or could not
// be made).
inline constexpr const char* kNotEncoded = text::N_("codage de l'image impossible");

// The reason for a failed save.
std::string reason_for(int error);
// The same for the file `name` in the host folder `folder`: a refusal that comes from the
// folder (the file itself could be written) says so.
std::string reason_for_save(int error, const std::string& folder, const std::string& name);

}  // namespace saving
