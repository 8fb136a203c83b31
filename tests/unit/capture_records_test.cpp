// The records of a headless capture: JSON Lines that strict parsers take whatever bytes a
// name holds, and lines written whole or not at all when the file can take no more.
#include <csignal>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>
#include <vector>

#include "app/capture_records.hpp"
#include "temp_dir.hpp"

namespace {

app::FrameRecord record_of(std::string file, long index)
{
    return {std::move(file), index, std::chrono::system_clock::time_point{}, 0.5};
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

}  // namespace
