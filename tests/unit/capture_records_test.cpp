// The records of a headless capture: JSON Lines that strict parsers take whatever bytes a
// name holds, lines written whole or not at all when the file can take no more, and the
// camera's columns: what the camera dropped and how often it was opened again since the
// row before, worked out from what it said of two frames, and a row that has no value for
// a column, written empty in CSV and null in JSON, the columns staying put.
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <vector>

#include "app/capture_records.hpp"
#include "temp_dir.hpp"

namespace {

app::FrameRecord record_of(std::string file, long index)
{
    return {std::move(file), index, std::chrono::system_clock::time_point{}, 0.5, std::nullopt, {}};
}

// What the record of `file` holds as its "file" field.
std::string json_file_field(const std::string& file)
{
    TempDir dir;
    const std::string path = dir.str() + "/r.jsonl";
    app::CaptureRecords records;
    EXPECT_TRUE(records.open(path, {}, false, {"test", "pal", 768}));
    EXPECT_TRUE(records.add(record_of(file, 1)));
    EXPECT_TRUE(records.close());
    const std::string line = dir.read("r.jsonl");
    const std::size_t start = line.find("\"file\":") + 7;
    return line.substr(start, line.find(",\"index\"") - start);
}

TEST(CaptureRecords, JsonStringsAreUnicodeWhateverBytesTheNameHolds)
{
    struct Case {
        std::string file;
        std::string field;
    };
    const std::vector<Case> cases = {
        {"img001.png", R"("img001.png")"},
        {"photo\u20ac/\u5199\u771f.png", "\"photo\u20ac/\u5199\u771f.png\""},
        {"q\"b\\t\tn\n.png", R"("q\"b\\t\u0009n\u000a.png")"},
        // A byte that is no character's becomes U+DC00 + byte, as surrogateescape reads it.
        {"latin1-\xe9t\xe9.png", R"("latin1-\udce9t\udce9.png")"},
        {"\xff\xfe", R"("\udcff\udcfe")"},
        {"cut-\xc3", R"("cut-\udcc3")"},                      // a character cut short
        {"\xc3\xa9\x80", "\"\xc3\xa9\\udc80\""},              // a stray continuation byte
        {"overlong-\xc0\xaf", R"("overlong-\udcc0\udcaf")"},  // '/' written in two bytes
        {"surrogate-\xed\xa0\x80", R"("surrogate-\udced\udca0\udc80")"},
        {"past-\xf4\x90\x80\x80", R"("past-\udcf4\udc90\udc80\udc80")"},  // past U+10FFFF
        {"\xf0\x9f\x93\xb7", "\"\xf0\x9f\x93\xb7\""},                     // a camera, four bytes, kept
    };
    for (const Case& c : cases) {
        EXPECT_EQ(json_file_field(c.file), c.field) << c.field;
    }
}

TEST(CaptureRecords, ALineTheFileCannotTakeWholeIsNotLeftHalfWritten)
{
    // The file-size limit stands for a full disk: the kernel takes what fits, then refuses.
    for (const char* name : {"r.csv", "r.jsonl"}) {
        TempDir dir;
        const std::string path = dir.str() + "/" + name;
        app::CaptureRecords records;
        ASSERT_TRUE(records.open(path, {}, false, {"test", "pal", 768}));
        ASSERT_TRUE(records.add(record_of("first.png", 1)));
        const std::string whole = dir.read(name);
        rlimit before{};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
        rlimit low = before;
        low.rlim_cur = whole.size() + 20;  // part of the next line
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &low), 0);
        const base::Result<void> added = records.add(record_of("second.png", 2));
        const base::Result<void> later = records.add(record_of("third.png", 3));
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &before), 0);
        ASSERT_FALSE(added) << name;
        EXPECT_EQ(added.error().code, EFBIG) << name;
        EXPECT_EQ(added.error().reason, path + ": File too large");
        EXPECT_FALSE(later) << name;
        EXPECT_TRUE(records.close()) << name;
        EXPECT_EQ(dir.read(name), whole) << name << ": the file ends with its last whole line";
    }
}

using Facts = machine::LiveSource::Facts;

Facts facts(std::optional<std::uint64_t> id, std::uint64_t received, long opening)
{
    Facts f;
    f.id = id;
    f.received = received;
    f.opening = opening;
    return f;
}

TEST(CameraColumns, DroppedFramesAndReconnectsSinceTheRowBefore)
{
    struct Case {
        const char* what;
        std::optional<Facts> before;
        Facts now;
        std::optional<std::uint64_t> dropped;
        long reconnects;
    };
    const std::vector<Case> cases = {
        {"the run's first row: the openings before it", std::nullopt, facts(7, 1, 2), std::nullopt, 1},
        {"every frame numbered arrived", facts(10, 4, 1), facts(11, 5, 1), 0, 0},
        {"three numbered frames never arrived", facts(10, 4, 1), facts(15, 6, 1), 3, 0},
        {"arrived but passed over is not dropped", facts(10, 4, 1), facts(15, 9, 1), 0, 0},
        {"opened again: a camera that started again numbers afresh", facts(900, 40, 1), facts(3, 41, 2), std::nullopt,
         1},
        {"a source without numbers", facts(std::nullopt, 4, 1), facts(std::nullopt, 5, 1), std::nullopt, 0},
    };
    for (const Case& c : cases) {
        const app::CameraColumns columns = app::camera_columns(c.now, c.before ? &*c.before : nullptr);
        EXPECT_EQ(columns.dropped, c.dropped) << c.what;
        EXPECT_EQ(columns.reconnects, c.reconnects) << c.what;
        EXPECT_EQ(columns.frame_id, c.now.id) << c.what;
    }
}

TEST(CaptureRecords, AColumnWithoutAValueIsEmptyInCsvAndNullInJson)
{
    TempDir dir;
    app::FrameRecord record{"a,b.png", 1, std::chrono::system_clock::time_point{}, 0.5, std::nullopt, {}};
    record.camera.frame_id = 65536;
    record.camera.frame_time = std::chrono::nanoseconds(1'798'859'376'000'085'000);
    record.camera.exposure_us = 12.5;
    record.camera.reconnects = 0;
    record.width = 640;  // the source's own picture, after the camera's columns
    record.height = 480;
    record.layout = frame::PixelLayout::rgb24;
    const app::RecordSource camera{"genicam:cam", std::nullopt, std::nullopt};
    struct Case {
        const char* name;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"run.csv", "file,index,time_utc,seconds,source,timing,base,frame_id,frame_time,exposure_us,gain,dropped,"
                    "reconnects,slots_missed,width,height,layout\n"
                    "\"a,b.png\",1,1970-01-01T00:00:00.000Z,0.500000,genicam:cam,,,65536,1798859376.000085000,12.5,,,"
                    "0,,640,480,rgb24\n"},
        {"run.jsonl",
         "{\"file\":\"a,b.png\",\"index\":1,\"time_utc\":\"1970-01-01T00:00:00.000Z\",\"seconds\":0.500000,"
         "\"source\":\"genicam:cam\",\"timing\":null,\"base\":null,\"frame_id\":65536,"
         "\"frame_time\":1798859376.000085000,\"exposure_us\":12.5,\"gain\":null,\"dropped\":null,"
         "\"reconnects\":0,\"slots_missed\":null,\"width\":640,\"height\":480,\"layout\":\"rgb24\"}\n"},
    };
    for (const Case& c : cases) {
        app::CaptureRecords records;
        ASSERT_TRUE(records.open((dir.path() / c.name).string(), {}, false, camera)) << c.name;
        ASSERT_TRUE(records.add(record)) << c.name;
        ASSERT_TRUE(records.close()) << c.name;
        EXPECT_EQ(dir.read(c.name), c.expected) << c.name;
    }
}

}  // namespace
