// The durable series writer: many files in flight, names given strictly in the series'
// order, a failure ending the series with the files after it left unnamed.
#include <atomic>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include "machine/files/durable_series.hpp"
#include "temp_dir.hpp"

namespace {

// File n's bytes: its number, then enough to make writing it take a little while.
std::vector<std::uint8_t> bytes_of(int n)
{
    std::vector<std::uint8_t> out(4096 + static_cast<std::size_t>(n) * 97, static_cast<std::uint8_t>(n));
    out[0] = static_cast<std::uint8_t>(n >> 8);
    return out;
}

std::string name_of(int n)
{
    char name[16];
    std::snprintf(name, sizeof name, "f%03d.pcx", n);
    return name;
}

std::set<std::string> names_up_to(int last, std::set<std::string> more = {})
{
    for (int n = 1; n <= last; ++n) {
        more.insert(name_of(n));
    }
    return more;
}

TEST(DurableSeries, NamesEveryFileWholeAndInOrderWhateverTheNumberInFlight)
{
    for (int in_flight : {1, 3, 48}) {
        for (auto kind : {machine::TemporaryFile::unnamed_where_possible, machine::TemporaryFile::named}) {
            TempDir dir;
            dir.write(name_of(7), "earlier");
            ::chmod((dir.path() / name_of(7)).c_str(), 0604);
            machine::DurableSeries series(in_flight, kind);
            int seen = 0;
            for (int n = 1; n <= 120; ++n) {
                ASSERT_TRUE(series.add(dir.str(), name_of(n), bytes_of(n)));
                int named = series.named();
                EXPECT_GE(named, seen) << "names are never taken back";
                EXPECT_LE(named, n);
                EXPECT_GE(named, n - in_flight) << "no more than the number in flight are in hand";
                seen = named;
            }
            machine::DurableSeries::Outcome outcome = series.finish();
            EXPECT_EQ(outcome.named, 120);
            EXPECT_EQ(outcome.failed, -1);
            EXPECT_EQ(outcome.error, 0);
            EXPECT_EQ(dir.names(), names_up_to(120)) << "nothing hidden is left, in flight " << in_flight;
            for (int n = 1; n <= 120; ++n) {
                std::vector<std::uint8_t> want = bytes_of(n);
                ASSERT_EQ(dir.read(name_of(n)), std::string(want.begin(), want.end())) << n;
            }
            struct stat st {};
            ::stat((dir.path() / name_of(7)).c_str(), &st);
            EXPECT_EQ(st.st_mode & 07777, 0604u) << "a replaced file keeps its mode";
            EXPECT_FALSE(series.add(dir.str(), name_of(121), bytes_of(121))) << "a finished series takes no more";
        }
    }
}

// File k cannot be written (a folder has its name): the k - 1 before it are named, none
// after it, though the writers had written and flushed many of them already.
TEST(DurableSeries, AFailureEndsTheSeriesAndTheFilesAfterItGoUnnamed)
{
    struct Case {
        int failing;
        int in_flight;
        machine::TemporaryFile kind;
    };
    for (Case c :
         {Case{1, 16, machine::TemporaryFile::unnamed_where_possible},
          Case{10, 16, machine::TemporaryFile::unnamed_where_possible}, Case{10, 16, machine::TemporaryFile::named},
          Case{40, 4, machine::TemporaryFile::named}, Case{40, 64, machine::TemporaryFile::unnamed_where_possible}}) {
        TempDir dir;
        std::filesystem::create_directory(dir.path() / name_of(c.failing));
        int added = 0;
        {
            machine::DurableSeries series(c.in_flight, c.kind);
            for (int n = 1; n <= 200 && series.add(dir.str(), name_of(n), bytes_of(n)); ++n) {
                added = n;
            }
            EXPECT_LT(added, c.failing + c.in_flight) << "the series stops once the failure is known";
            machine::DurableSeries::Outcome outcome = series.finish();
            EXPECT_EQ(outcome.named, c.failing - 1);
            EXPECT_EQ(outcome.failed, c.failing - 1) << "the index of the file that failed";
            EXPECT_EQ(outcome.error, EISDIR);
            EXPECT_FALSE(outcome.folder_failed);
        }
        EXPECT_GE(added, c.failing - 1);
        EXPECT_EQ(dir.names(), names_up_to(c.failing - 1, {name_of(c.failing)}))
            << "file " << c.failing << " failing, " << c.in_flight << " in flight";
        EXPECT_TRUE(std::filesystem::is_empty(dir.path() / name_of(c.failing)));
    }
}

// A stop leaves the series without finish: every file handed over is still named, in order.
TEST(DurableSeries, LeavingWithoutFinishingNamesEveryFileHandedOver)
{
    TempDir dir;
    {
        machine::DurableSeries series(8);
        for (int n = 1; n <= 30; ++n) {
            ASSERT_TRUE(series.add(dir.str(), name_of(n), bytes_of(n)));
        }
    }
    EXPECT_EQ(dir.names(), names_up_to(30));
}

// Reverses its input; refuses four bytes, and runs out of memory on three.
class Reversing final : public machine::DurableSeries::FileMaker {
public:
    base::Result<std::span<const std::uint8_t>> make(std::span<const std::uint8_t> input) override
    {
        out_.assign(input.rbegin(), input.rend());
        if (out_.size() == 3) {
            throw std::bad_alloc();
        }
        if (out_.size() == 4) {
            return base::Failure{"four bytes will not do"};
        }
        return std::span<const std::uint8_t>(out_);
    }

private:
    std::vector<std::uint8_t> out_;  // each writer's own: its maker is its alone
};

// Counts the makers it made: one per writer at most, whatever the number of files.
struct ReversingMakers {
    std::atomic<int> made{0};
    machine::DurableSeries::MakerFactory factory()
    {
        return [this]() -> base::Result<std::unique_ptr<machine::DurableSeries::FileMaker>> {
            ++made;
            return std::unique_ptr<machine::DurableSeries::FileMaker>(std::make_unique<Reversing>());
        };
    }
};

// The bytes are made on the writers from the input handed over, several files at once,
// each from its own input by the writer's own maker; a maker that cannot make its file
// fails it like a write, with its reason.
TEST(DurableSeries, AMakerTurnsEachInputIntoItsFile)
{
    TempDir dir;
    ReversingMakers makers;
    {
        machine::DurableSeries series(16, machine::TemporaryFile::unnamed_where_possible, makers.factory());
        for (int n = 1; n <= 100; ++n) {
            std::vector<std::uint8_t> head = bytes_of(n);
            std::vector<std::uint8_t> tail(static_cast<std::size_t>(n), 0xEE);
            ASSERT_TRUE(series.add(dir.str(), name_of(n), {head, tail}));
        }
        EXPECT_EQ(series.finish().named, 100);
    }
    EXPECT_GE(makers.made, 1);
    EXPECT_LE(makers.made, 16) << "one maker per writer, not per file";
    for (int n = 1; n <= 100; ++n) {
        std::vector<std::uint8_t> want = bytes_of(n);
        want.insert(want.end(), static_cast<std::size_t>(n), 0xEE);
        ASSERT_EQ(dir.read(name_of(n)), std::string(want.rbegin(), want.rend())) << n;
    }
    struct Case {
        std::vector<std::uint8_t> input;
        int error;
        const char* unmade;
    };
    for (const Case& c : {Case{{1, 2, 3}, ENOMEM, ""}, Case{{1, 2, 3, 4}, 0, "four bytes will not do"}}) {
        machine::DurableSeries failing(4, machine::TemporaryFile::unnamed_where_possible, makers.factory());
        EXPECT_TRUE(failing.add(dir.str(), "x.pcx", c.input));
        machine::DurableSeries::Outcome outcome = failing.finish();
        EXPECT_EQ(outcome.failed, 0);
        EXPECT_EQ(outcome.error, c.error);
        EXPECT_EQ(outcome.unmade, c.unmade);
    }
    EXPECT_EQ(dir.names(), names_up_to(100));
}

// A writer whose maker cannot be made fails its files with the reason, never as another fault.
TEST(DurableSeries, AMakerThatCannotBeMadeFailsTheFirstFileWithItsReason)
{
    TempDir dir;
    machine::DurableSeries series(8, machine::TemporaryFile::unnamed_where_possible,
                                  []() -> base::Result<std::unique_ptr<machine::DurableSeries::FileMaker>> {
                                      return base::Failure{"no such encoder here"};
                                  });
    for (int n = 1; n <= 3 && series.add(dir.str(), name_of(n), bytes_of(n)); ++n) {
    }
    machine::DurableSeries::Outcome outcome = series.finish();
    EXPECT_EQ(outcome.named, 0);
    EXPECT_EQ(outcome.failed, 0);
    EXPECT_EQ(outcome.error, 0);
    EXPECT_EQ(outcome.unmade, "no such encoder here");
    EXPECT_TRUE(dir.names().empty());
}

TEST(DurableSeries, AMissingFolderFailsTheFirstFile)
{
    TempDir dir;
    machine::DurableSeries series(8);
    EXPECT_TRUE(series.add(dir.str() + "/absent", name_of(1), bytes_of(1))) << "known only once written";
    machine::DurableSeries::Outcome outcome = series.finish();
    EXPECT_EQ(outcome.named, 0);
    EXPECT_EQ(outcome.failed, 0);
    EXPECT_EQ(outcome.error, ENOENT);
    EXPECT_TRUE(dir.names().empty());
}

TEST(DurableSeries, TheFilesInFlightAreHeldToTheDescriptorsLeft)
{
    // A low `ulimit -n`: a series slows down to the descriptors there are, and never fails
    // for want of one.
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
    long open_now = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        open_now += entry.path().filename() != "." ? 1 : 0;
    }
    for (rlim_t room : {rlim_t{48}, rlim_t{20}, rlim_t{4}}) {
        TempDir dir;
        rlimit low = before;
        low.rlim_cur = static_cast<rlim_t>(open_now) + room;
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
        {
            machine::DurableSeries series(64);
            EXPECT_GE(series.in_flight(), 1) << room;
            EXPECT_LE(series.in_flight(), std::max<int>(1, static_cast<int>(room) / 2)) << room;
            for (int n = 1; n <= 150; ++n) {
                ASSERT_TRUE(series.add(dir.str(), name_of(n), bytes_of(n))) << "room " << room << ", file " << n;
            }
            machine::DurableSeries::Outcome outcome = series.finish();
            EXPECT_EQ(outcome.failed, -1) << "room " << room << ": " << std::strerror(outcome.error);
            EXPECT_EQ(outcome.named, 150) << room;
        }
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &before), 0);
        EXPECT_EQ(dir.names(), names_up_to(150)) << room;
    }
}

}  // namespace
