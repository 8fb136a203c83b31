/*
 * Empties the writer's buffer into its sink and remembers the first failure for good.
 */
#include "machine/files/byte_writer.hpp"

#include <cerrno>

namespace machine {

bool ByteWriter::flush()
{
    if (error_ != 0) {
        return false;
    }
    int failure = 0;
    auto used = static_cast<std::size_t>(next_ - buffer_.data());
    next_ = buffer_.data();
    if (used > 0 && !sink_.write(reinterpret_cast<const std::uint8_t*>(buffer_.data()), used, failure)) {
        // Zero means no failure, so a sink that gives no code counts as EIO.
        error_ = failure != 0 ? failure : EIO;
        end_ = next_;  // every later put comes here and fails
        return false;
    }
    return true;
}

bool ByteWriter::flush_then_put(bool keep, std::uint8_t byte)
{
    if (!flush()) {
        return false;
    }
    *next_ = static_cast<char8_t>(byte);
    // With keep false the byte stays beyond the end and the next put overwrites it.
    next_ += keep ? 1 : 0;
    return true;
}

}  // namespace machine
