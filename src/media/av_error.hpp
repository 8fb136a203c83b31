// What every user of FFmpeg's libraries here needs: their error codes as text, and their
// log kept off the screen, its last error kept for the reason a code alone does not give.
#pragma once

#include <string>

namespace media {

// The library's own words for an AVERROR code.
std::string av_reason(int code);

// The libraries would write their warnings over the screen; the reasons that matter come
// back as error codes. Once is enough, from any thread.
void silence_av_libraries();

// The last error the libraries logged on this thread since forget_library_error(), empty
// when none: a code says "Input/output error" where the log says which certificate
// check failed.
std::string last_library_error();
void forget_library_error();

}  // namespace media
