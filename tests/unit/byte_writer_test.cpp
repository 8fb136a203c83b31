// The buffered byte writer: bytes reach the sink in order, and a failure is sticky.
#include <cerrno>
#include <gtest/gtest.h>

#include "machine/files/byte_writer.hpp"

namespace {

// Accepts `capacity` bytes in all, then fails with ENOSPC.
struct LimitedSink : machine::ByteSink {
    explicit LimitedSink(std::size_t capacity) : capacity(capacity) {}
    bool write(const std::uint8_t* data, std::size_t size, int& error) override
    {
        ++writes;
        if (bytes.size() + size > capacity) {
            error = ENOSPC;
            return false;
        }
        bytes.insert(bytes.end(), data, data + size);
        return true;
    }
    std::size_t capacity;
    std::vector<std::uint8_t> bytes;
    int writes = 0;
};

TEST(ByteWriter, BuffersUntilFullOrFlushed)
{
    LimitedSink sink(1000);
    machine::ByteWriter writer(sink, 4);
    for (std::uint8_t b = 0; b < 10; ++b) {
        ASSERT_TRUE(writer.put(b));
    }
    EXPECT_EQ(sink.writes, 2);  // two full buffers so far
    ASSERT_TRUE(writer.flush());
    EXPECT_EQ(sink.bytes, (std::vector<std::uint8_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST(ByteWriter, FailureIsReportedByPutOrFlushAndIsSticky)
{
    for (std::size_t capacity : {0u, 1u, 5u}) {
        LimitedSink sink(capacity);
        // A one-byte buffer hands each byte on at the next put, so a failure shows one put late.
        machine::ByteWriter writer(sink, 1);
        std::size_t taken = 0;
        while (writer.put(static_cast<std::uint8_t>(taken)) && taken < 100) {
            ++taken;
        }
        bool flushed = writer.flush();
        EXPECT_FALSE(flushed);
        EXPECT_TRUE(writer.failed());
        EXPECT_EQ(writer.error(), ENOSPC);
        EXPECT_EQ(taken, capacity + 1);
        int writes = sink.writes;
        EXPECT_FALSE(writer.put(1));
        EXPECT_FALSE(writer.flush());
        EXPECT_EQ(sink.writes, writes) << "nothing reaches the sink after a failure";
        EXPECT_EQ(sink.bytes.size(), capacity);
    }
}

}  // namespace
