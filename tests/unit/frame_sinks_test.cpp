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
    // The failure carries a reason and no error code, so the case that uses this encoder expects
    // the code 0.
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
        // Indexes start at 0, so -1 matches none of them and the case leaves the namer alone.
        long refused_name;  // the index the namer finds no place for, or -1
        long folder_at;     // a folder takes this file's name, or -1
        Stage stage;
        // Both a count and an index: files are numbered from 0, so with 3 saved the files are f0
        // to f2 and the first one not saved is f3.
        long saved;
        const char* reason;
        // Stays 0 when the failure was made from a reason alone; a refusal by the system brings
        // its errno value.
        int code;
    };
    const auto pgm = [](format::PictureShape shape) { return format::make_encoder(format::PictureFormat::pgm, shape); };
    const std::vector<Case> cases = {
        {"an encoder that cannot be made",
         [](format::PictureShape) { return format::MadeEncoder(base::Failure{"no encoder here"}); }, -1, -1,
         Stage::encoding, 0, "no encoder here", 0},
        {"an encoder that fails",
         [](format::PictureShape) { return format::MadeEncoder(std::make_unique<RefusingEncoder>()); }, -1, -1,
         Stage::encoding, 0, "this picture will not do", 0},
        {"a name with no place", pgm, 2, -1, Stage::naming, 2, "nowhere to go", 0},
        {"a file that cannot be written", pgm, -1, 3, Stage::writing, 3, std::strerror(EISDIR), EISDIR},
    };
    frame::Frame frame;
    for (const Case& c : cases) {
        TempDir dir;
        // The test and the namer below share this function, so the expected names cannot drift
        // from those the writer is given.
        auto name_of = [](long index) { return "f" + std::to_string(index) + ".pgm"; };
        if (c.folder_at >= 0) {
            // A folder already holding the name makes opening the file for writing fail with
            // EISDIR, which works even for root, where taking away write permission would not.
            std::filesystem::create_directory(dir.path() / name_of(c.folder_at));
        }
        // The namer holds c, dir and name_of by reference, so the writer has to be declared after
        // them and go first at the end of the pass.
        saving::SeriesWriter writer(c.encoder, [&](long index) {
            if (index == c.refused_name) {
                // The name travels with the failure, which is how the report can still show f2.pgm
                // although no place was found for it.
                return saving::NamedFile{name_of(index), base::Failure{"nowhere to go"}};
            }
            return saving::NamedFile{name_of(index), saving::FileTarget{dir.str(), name_of(index)}};
        });
        // The result of take only ends the loop early. A failure may come to light some frames
        // after the one that caused it, so the test does not fix the index at which take refuses;
        // finish has to report it at the latest.
        for (long index = 0; index < 8 && writer.take(index, frame, nullptr); ++index) {
        }
        EXPECT_FALSE(writer.finish()) << c.what;
        const saving::SinkFailure& failure = writer.failure();
        EXPECT_EQ(failure.stage, c.stage) << c.what;
        // With folder_at 3, files f0 to f2 are saved and the failure must show f3.pgm, even if
        // later frames were handed over before it was noticed.
        EXPECT_EQ(failure.shown, name_of(c.saved)) << c.what << ": the first file not saved";
        EXPECT_EQ(failure.why.reason, c.reason) << c.what;
        EXPECT_EQ(failure.why.code, c.code) << c.what;
        EXPECT_EQ(writer.saved(), c.saved) << c.what;
        if (c.stage == Stage::writing) {
            EXPECT_EQ(failure.target.host_path(), dir.str() + "/" + name_of(c.saved)) << c.what;
        }
        // Everything the directory may hold: the saved files and, in the writing case, the folder.
        // For that case it is f0 to f3, with f3 the folder, so an f4 written from a later frame
        // would fail the comparison.
        std::set<std::string> names;
        for (long index = 0; index < c.saved; ++index) {
            names.insert(name_of(index));
        }
        if (c.folder_at >= 0) {
            names.insert(name_of(c.folder_at));
        }
        EXPECT_EQ(dir.names(), names) << c.what << ": the first files, nothing after the one that failed";
        // The path of the last file saved, not of the last one tried: f2 when f3 failed, and empty
        // when nothing was saved.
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
    // A frame of 512 by 256 bytes is 131072 bytes, more than a pipe holds by default on Linux, so
    // without a reader running at the same time take would block in its write.
    std::thread reader_thread([&] {
        char buffer[65536];
        // The loop ends when read gives 0, which happens only once the write end is closed. That
        // is why the test closes that end before it joins the thread; the other way round, join
        // would never return.
        for (ssize_t n; (n = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0;) {
            read.append(buffer, static_cast<std::size_t>(n));
        }
    });
    EXPECT_TRUE(out->take(0, frame, nullptr));
    ::close(pipe_ends[1]);
    // Until the join the string belongs to the reader thread; the checks below may look at it only
    // afterwards.
    reader_thread.join();
    ::close(pipe_ends[0]);
    EXPECT_EQ(out->saved(), 1);
    EXPECT_TRUE(out->finish());
    const std::string header = "P5\n512 256\n255\n";
    // An assertion that stops the test, as substr throws if it starts beyond the end of a shorter
    // string.
    ASSERT_EQ(read.size(), header.size() + frame::kFrameBytes);
    EXPECT_EQ(read.substr(0, header.size()), header);
    // The picture begins with the frame's imagehi half; only this first half is compared byte by
    // byte.
    EXPECT_EQ(read.substr(header.size(), frame::kHalfBytes), std::string(frame.imagehi.begin(), frame.imagehi.end()));

    // A descriptor opened for reading only makes each write fail with EBADF, whoever runs the
    // test.
    const int read_only = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    base::Result<saving::StreamSink> refused = saving::StreamSink::open(format::PictureFormat::png, read_only);
    // Opening the sink does not find out that the descriptor cannot be written; the first frame
    // does.
    ASSERT_TRUE(refused);
    EXPECT_FALSE(refused->take(0, frame, nullptr));
    ::close(read_only);
    // The failure lasts: finish reports it again after take has, and the frame does not count as
    // saved.
    EXPECT_FALSE(refused->finish());
    EXPECT_EQ(refused->saved(), 0);
    EXPECT_EQ(refused->failure().stage, Stage::writing);
    EXPECT_EQ(refused->failure().shown, "standard output");
    EXPECT_EQ(refused->failure().why.code, EBADF);
}

// The pictures a run hands over: the card's frame, or a source's own, whose size and depth
// may change from one to the next (a folder of pictures of several sizes).
struct Handed {
    std::optional<frame::NativePicture> native;  // unset: the card's frame
    std::string header;                          // of the PGM file it makes
};

std::vector<Handed> pictures_of_several_shapes()
{
    auto own = [](int width, int height, frame::PixelLayout layout) {
        frame::NativePicture picture;
        picture.reshape(width, height, layout);
        // The fill comes after reshape, which gives the buffer its size; before it there would be
        // nothing to fill.
        std::fill(picture.bytes.begin(), picture.bytes.end(), 7);
        return picture;
    };
    // The order matters: from the card's frame to a smaller picture, the same shape twice running,
    // a change of size and depth together, and back to the first shape. An encoder kept from an
    // earlier shape would write a wrong header or length.
    return {
        {std::nullopt, "P5\n512 256\n255\n"},
        {own(7, 3, frame::PixelLayout::grey8), "P5\n7 3\n255\n"},
        {own(7, 3, frame::PixelLayout::grey8), "P5\n7 3\n255\n"},
        {own(5, 2, frame::PixelLayout::grey16), "P5\n5 2\n65535\n"},
        {std::nullopt, "P5\n512 256\n255\n"},
    };
}

TEST(FrameSinks, EachPictureIsEncodedAtItsOwnShape)
{
    const frame::Frame frame = random_frame(3);
    const std::vector<Handed> handed = pictures_of_several_shapes();
    // The header a picture must get and the length of its whole file: 7 by 3 in grey8 gives 11
    // bytes of header and 21 of pixels, 32 in all. Both sinks are checked against it.
    auto file_of = [&](std::size_t i) {
        const std::string& header = handed[i].header;
        const std::size_t pixels = handed[i].native ? handed[i].native->bytes.size() : frame::kFrameBytes;
        return std::pair(header, header.size() + pixels);
    };

    TempDir dir;
    auto name_of = [](long index) { return "f" + std::to_string(index) + ".pgm"; };
    saving::SeriesWriter writer(format::PictureFormat::pgm, [&](long index) {
        return saving::NamedFile{name_of(index), saving::FileTarget{dir.str(), name_of(index)}};
    });
    for (std::size_t i = 0; i < handed.size(); ++i) {
        ASSERT_TRUE(writer.take(static_cast<long>(i), frame, handed[i].native ? &*handed[i].native : nullptr));
    }
    // The files are read back only after finish has succeeded, since take returning true does not
    // yet mean that a file is on disk.
    ASSERT_TRUE(writer.finish()) << writer.failure().why.reason;
    for (std::size_t i = 0; i < handed.size(); ++i) {
        const std::string bytes = dir.read(name_of(static_cast<long>(i)));
        const auto [header, size] = file_of(i);
        EXPECT_EQ(bytes.substr(0, header.size()), header) << i;
        EXPECT_EQ(bytes.size(), size) << i;
    }

    int pipe_ends[2];
    ASSERT_EQ(::pipe(pipe_ends), 0);
    base::Result<saving::StreamSink> out = saving::StreamSink::open(format::PictureFormat::pgm, pipe_ends[1]);
    ASSERT_TRUE(out) << out.error().reason;
    std::string read;
    std::thread reader_thread([&] {
        char buffer[65536];
        for (ssize_t n; (n = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0;) {
            read.append(buffer, static_cast<std::size_t>(n));
        }
    });
    for (std::size_t i = 0; i < handed.size(); ++i) {
        EXPECT_TRUE(out->take(static_cast<long>(i), frame, handed[i].native ? &*handed[i].native : nullptr)) << i;
    }
    ::close(pipe_ends[1]);
    reader_thread.join();
    ::close(pipe_ends[0]);
    // The stream has no separators, so each picture starts where the lengths before it add up to:
    // the second at 15 + 131072 = 131087, the third 32 bytes later.
    std::size_t at = 0;
    for (std::size_t i = 0; i < handed.size(); ++i) {
        const auto [header, size] = file_of(i);
        EXPECT_EQ(read.substr(at, header.size()), header) << i;
        at += size;
    }
    // By now the offset is the sum of all the lengths, so this also rules out stray bytes after
    // the last picture.
    EXPECT_EQ(read.size(), at);

    frame::NativePicture colour;
    colour.reshape(2, 2, frame::PixelLayout::rgb24);
    saving::SeriesWriter refusing(format::PictureFormat::pgm, [&](long index) {
        // The prefix keeps these names apart from the files already saved in the same directory.
        return saving::NamedFile{name_of(index), saving::FileTarget{dir.str(), "c" + name_of(index)}};
    });
    // The picture is accepted here although it cannot be encoded; the refusal only has to show in
    // finish.
    EXPECT_TRUE(refusing.take(0, frame, &colour));
    EXPECT_FALSE(refusing.finish()) << "a picture the format cannot hold, met mid-run, stops the run";
    EXPECT_EQ(refusing.failure().stage, Stage::encoding);
    EXPECT_EQ(refusing.failure().why.reason, "pgm files cannot hold RGB pictures (png, tiff or ppm can)");
}

}  // namespace
