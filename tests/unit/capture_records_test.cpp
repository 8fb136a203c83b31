// The record's camera columns: what the camera dropped and how often it was opened again
// since the row before, worked out from what it said of two frames; and a row that has
// no value for a column, written empty in CSV and null in JSON, the columns staying put.
#include <chrono>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

#include "app/capture_records.hpp"
#include "temp_dir.hpp"

namespace {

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
    const app::RecordSource camera{"genicam:cam", std::nullopt, std::nullopt};
    struct Case {
        const char* name;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"run.csv", "file,index,time_utc,seconds,source,timing,base,frame_id,frame_time,exposure_us,gain,dropped,"
                    "reconnects,slots_missed\n"
                    "\"a,b.png\",1,1970-01-01T00:00:00.000Z,0.500000,genicam:cam,,,65536,1798859376.000085000,12.5,,,"
                    "0,\n"},
        {"run.jsonl",
         "{\"file\":\"a,b.png\",\"index\":1,\"time_utc\":\"1970-01-01T00:00:00.000Z\",\"seconds\":0.500000,"
         "\"source\":\"genicam:cam\",\"timing\":null,\"base\":null,\"frame_id\":65536,"
         "\"frame_time\":1798859376.000085000,\"exposure_us\":12.5,\"gain\":null,\"dropped\":null,"
         "\"reconnects\":0,\"slots_missed\":null}\n"},
    };
    for (const Case& c : cases) {
        app::CaptureRecords records;
        ASSERT_TRUE(records.open((dir.path() / c.name).string(), false, camera)) << c.name;
        ASSERT_TRUE(records.add(record)) << c.name;
        ASSERT_TRUE(records.close()) << c.name;
        EXPECT_EQ(dir.read(c.name), c.expected) << c.name;
    }
}

}  // namespace
