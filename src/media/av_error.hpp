// What every user of FFmpeg's libraries here needs: their error codes as text, and their
// log kept off the screen.
#pragma once

#include <string>

namespace media {

// The library's own words for an AVERROR code.
std::string av_reason(int code);

// The libraries would write their warnings over the screen; the reasons that matter come
// back as error codes. Once is enough, from any thread.
void silence_av_libraries();

}  // namespace media
