// libFuzzer target: the PCX reader on any bytes. A file it accepts must be consistent.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "pcx/pcx_reader.hpp"
#include "pgm_reader.hpp"

// Gives the same bytes to the PCX and the PGM decoder and aborts when an accepted image's pixel
// count is not width times height. An accepted PCX must also have one index per pixel and room for
// its 128-byte header and 769-byte palette block. Refused input passes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::span<const std::uint8_t> bytes(data, size);
    pcx::PcxDecoded d = pcx::decode_pcx(bytes);
    if (d.error == pcx::PcxError::none) {
        std::size_t pixels = static_cast<std::size_t>(d.image.width) * static_cast<std::size_t>(d.image.height);
        if (d.image.pixels.size() != pixels || d.indices.size() != pixels || size < 128 + 769) {
            std::abort();
        }
    }
    frame::ReadResult pgm = test_support::decode_pgm(bytes);
    if (pgm.image && pgm.image->pixels.size() !=
                         static_cast<std::size_t>(pgm.image->width) * static_cast<std::size_t>(pgm.image->height)) {
        std::abort();
    }
    return 0;
}
