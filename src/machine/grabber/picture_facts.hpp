// What a picture or video file holds, read as the source would read it: its size, pixel
// layout, codec, rate, length and number of pictures.
#pragma once

#include <cstdint>
#include <string>

#include "base/result.hpp"
#include "media/input_facts.hpp"

namespace machine {

struct PictureFileFacts {
    media::InputFacts stream;
    std::uint64_t pictures = 0;  // 0 when the file does not say
};

// The reason, as opening the file as a source would give it, when it cannot be read.
base::Result<PictureFileFacts> picture_file_facts(const std::string& path);

}  // namespace machine
