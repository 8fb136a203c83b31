// The two sinks of a capture: the series writer (host targets in, the first files saved
// in order) and standard output; a failure says which file failed, at which stage and why.
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

#include "pcx_test_support.hpp"
#include "saving/series_writer.hpp"
#include "saving/stream_sink.hpp"
#include "temp_dir.hpp"

namespace {

using Stage = saving::SinkFailure::Stage;

// Fails every picture, with its reason.
class RefusingEncoder final : public format::FrameEncoder {
public:
    base::Result<std::span<const std::uint8_t>> encode(std::span<const std::span<const std::uint8_t>> /*rows*/) override
    {
        return base::Failure{"this picture will not do"};
    }
};

TEST(SeriesWriter, AFailureSaysWhichFileFailedAtWhichStageAndWhy)
{
    struct Case {
        const char* what;
        saving::SeriesWriter::EncoderMaker encoder;
        long refused_name;  // the index the namer finds no place for, or -1
        long folder_at;     // a folder takes this file's name, or -1
        Stage stage;
        long saved;
        const char* reason;
        int code;
    };
    const auto pgm = [] { return format::make_encoder(format::PictureFormat::pgm); };
    const std::vector<Case> cases = {
        {"an encoder that cannot be made", [] { return format::MadeEncoder(base::Failure{"no encoder here"}); }, -1, -1,
         Stage::encoding, 0, "no encoder here", 0},
        {"an encoder that fails", [] { return format::MadeEncoder(std::make_unique<RefusingEncoder>()); }, -1, -1,
         Stage::encoding, 0, "this picture will not do", 0},
        {"a name with no place", pgm, 2, -1, Stage::naming, 2, "nowhere to go", 0},
        {"a file that cannot be written", pgm, -1, 3, Stage::writing, 3, std::strerror(EISDIR), EISDIR},
    };
    frame::Frame frame;
    for (const Case& c : cases) {
        TempDir dir;
        auto name_of = [](long index) { return "f" + std::to_string(index) + ".pgm"; };
        if (c.folder_at >= 0) {
            std::filesystem::create_directory(dir.path() / name_of(c.folder_at));
        }
        saving::SeriesWriter writer(c.encoder, [&](long index) {
            if (index == c.refused_name) {
                return saving::NamedFile{name_of(index), base::Failure{"nowhere to go"}};
            }
            return saving::NamedFile{name_of(index), saving::FileTarget{dir.str(), name_of(index)}};
        });
        for (long index = 0; index < 8 && writer.take(index, frame); ++index) {
        }
        EXPECT_FALSE(writer.finish()) << c.what;
        const saving::SinkFailure& failure = writer.failure();
        EXPECT_EQ(failure.stage, c.stage) << c.what;
        EXPECT_EQ(failure.shown, name_of(c.saved)) << c.what << ": the first file not saved";
        EXPECT_EQ(failure.why.reason, c.reason) << c.what;
        EXPECT_EQ(failure.why.code, c.code) << c.what;
        EXPECT_EQ(writer.saved(), c.saved) << c.what;
        if (c.stage == Stage::writing) {
            EXPECT_EQ(failure.target.host_path(), dir.str() + "/" + name_of(c.saved)) << c.what;
        }
        std::set<std::string> names;
        for (long index = 0; index < c.saved; ++index) {
            names.insert(name_of(index));
        }
        if (c.folder_at >= 0) {
            names.insert(name_of(c.folder_at));
        }
        EXPECT_EQ(dir.names(), names) << c.what << ": the first files, nothing after the one that failed";
        EXPECT_EQ(writer.last_host_path(), c.saved > 0 ? dir.str() + "/" + name_of(c.saved - 1) : "") << c.what;
    }
}

TEST(StreamSink, WritesEachFrameWholeAndSaysWhenTheDescriptorRefuses)
{
    int pipe_ends[2];
    ASSERT_EQ(::pipe(pipe_ends), 0);
    base::Result<saving::StreamSink> out = saving::StreamSink::open(format::PictureFormat::pgm, pipe_ends[1]);
    ASSERT_TRUE(out) << out.error().reason;
    const frame::Frame frame = random_frame(2);
    std::string read;
    std::thread reader_thread([&] {
        char buffer[65536];
        for (ssize_t n; (n = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0;) {
            read.append(buffer, static_cast<std::size_t>(n));
        }
    });
    EXPECT_TRUE(out->take(0, frame));
    ::close(pipe_ends[1]);
    reader_thread.join();
    ::close(pipe_ends[0]);
    EXPECT_EQ(out->saved(), 1);
    EXPECT_TRUE(out->finish());
    const std::string header = "P5\n512 256\n255\n";
    ASSERT_EQ(read.size(), header.size() + frame::kFrameBytes);
    EXPECT_EQ(read.substr(0, header.size()), header);
    EXPECT_EQ(read.substr(header.size(), frame::kHalfBytes), std::string(frame.imagehi.begin(), frame.imagehi.end()));

    const int read_only = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    base::Result<saving::StreamSink> refused = saving::StreamSink::open(format::PictureFormat::png, read_only);
    ASSERT_TRUE(refused);
    EXPECT_FALSE(refused->take(0, frame));
    ::close(read_only);
    EXPECT_FALSE(refused->finish());
    EXPECT_EQ(refused->saved(), 0);
    EXPECT_EQ(refused->failure().stage, Stage::writing);
    EXPECT_EQ(refused->failure().shown, "standard output");
    EXPECT_EQ(refused->failure().why.code, EBADF);
}

}  // namespace
