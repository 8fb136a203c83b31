// Test tool: writes a 512 x 256 PGM picture as a PCX file with framegrab's encoder, or
// reads a PCX file with framegrab's reader and writes it as a PGM picture.
//   pcx_write encode IN.pgm OUT.pcx
//   pcx_write decode IN.pcx OUT.pgm
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <unistd.h>

#include "machine/write_all.hpp"
#include "pcx/pcx_file_buffer.hpp"
#include "pcx/pcx_reader.hpp"
#include "pgm_reader.hpp"

namespace {

// Returns the exit status: 0 when the PCX file was written and closed, 1 on any failure. The
// output is opened only after the picture has passed its checks, so a bad input leaves an existing
// file untouched.
int encode(const std::string& in, const std::string& out)
{
    frame::ReadResult picture = test_support::read_pgm_file(in);
    if (!picture.image || picture.image->width != 512 || picture.image->height != 256) {
        // A picture that was read but has the wrong size carries no error text, hence the fallback
        // message.
        std::fprintf(stderr, "pcx_write: %s\n", picture.error.empty() ? "need 512 x 256" : picture.error.c_str());
        return 1;
    }
    frame::Frame frame;
    // The top half of the picture goes to imagehi and the bottom half to imagelow.
    std::copy_n(picture.image->pixels.begin(), frame::kHalfBytes, frame.imagehi.begin());
    std::copy_n(picture.image->pixels.begin() + frame::kHalfBytes, frame::kHalfBytes, frame.imagelow.begin());
    int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) {
        std::perror(out.c_str());
        return 1;
    }
    pcx::PcxFileBuffer file;
    bool ok = machine::write_all(fd, file.encode(frame.low(), frame.hi())) == 0;
    // close comes first in the test so that it runs even after a failed write; its own error also
    // counts as failure.
    return (::close(fd) == 0 && ok) ? 0 : 1;
}

int decode(const std::string& in, const std::string& out)
{
    frame::ReadResult picture = pcx::read_pcx_file(in);
    if (!picture.image) {
        std::fprintf(stderr, "pcx_write: %s\n", picture.error.c_str());
        return 1;
    }
    std::ofstream pgm(out, std::ios::binary);
    // The newline after 255 is the single blank that ends the header; pixel bytes follow it
    // directly.
    pgm << "P5\n" << picture.image->width << ' ' << picture.image->height << "\n255\n";
    pgm.write(reinterpret_cast<const char*>(picture.image->pixels.data()),
              static_cast<std::streamsize>(picture.image->pixels.size()));
    return pgm ? 0 : 1;
}

}  // namespace

// The argument count is tested before argv[1] is read. Wrong usage gives 2, apart from the 1 of a
// failed conversion.
int main(int argc, char** argv)
{
    if (argc == 4 && std::string(argv[1]) == "encode") {
        return encode(argv[2], argv[3]);
    }
    if (argc == 4 && std::string(argv[1]) == "decode") {
        return decode(argv[2], argv[3]);
    }
    std::fprintf(stderr, "usage: pcx_write encode IN.pgm OUT.pcx | decode IN.pcx OUT.pgm\n");
    return 2;
}
