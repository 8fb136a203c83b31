// The live stream's pace: a picture is encoded only for a watcher that waits for one newer
// than it has, so nothing is encoded while nobody watches, a watcher that falls behind is
// given the newest picture rather than those it missed, and a stop lets every watcher go.
#include <atomic>
#include <future>
#include <gtest/gtest.h>
#include <stdexcept>
#include <turbojpeg.h>

#include "host/web/picture_stream.hpp"

namespace {

using namespace std::chrono_literals;
using host::web::FeedPicture;
using host::web::GreyFrame;
using host::web::PictureStream;

// A picture of one grey level, the picture's number; it changes when the test says.
class CountingFeed final : public host::web::PictureFeed {
public:
    void next_picture() { id_.fetch_add(1); }
    FeedPicture now() const override { return {id_.load(), host::web::Signal::live}; }
    std::optional<FeedPicture> render(GreyFrame out) const override
    {
        renders_.fetch_add(1);
        const FeedPicture picture = now();
        std::fill(out.begin(), out.end(), static_cast<std::uint8_t>(picture.id * 10));
        return picture;
    }
    int renders() const { return renders_.load(); }

private:
    std::atomic<std::uint64_t> id_{1};
    mutable std::atomic<int> renders_{0};
};

// The grey level of the JPEG's middle pixel.
int grey_of(const std::vector<std::uint8_t>& jpeg)
{
    tjhandle handle = tjInitDecompress();
    std::vector<std::uint8_t> pixels(frame::kFrameBytes);
    const int failed = tjDecompress2(handle, jpeg.data(), jpeg.size(), pixels.data(), frame::kFrameWidth, 0,
                                     frame::kFrameHeight, TJPF_GRAY, 0);
    tjDestroy(handle);
    return failed != 0 ? -1 : pixels[pixels.size() / 2];
}

// A stream of its own feed for each test.
class Stream : public ::testing::Test {
protected:
    static host::web::JpegEncoder encoder()
    {
        auto opened = host::web::JpegEncoder::open();
        if (!opened) {
            throw std::runtime_error(opened.error().reason);
        }
        return std::move(*opened);
    }

    CountingFeed feed;
    PictureStream stream{feed, encoder()};
};

TEST_F(Stream, EncodesOnlyForAWatcherAndGivesTheNewestPicture)
{
    // Pictures come and go with nobody watching: none is encoded.
    for (int i = 0; i < 5; ++i) {
        feed.next_picture();
    }
    PictureStream::Part first = stream.next(0, 60s);
    ASSERT_TRUE(first.jpeg);
    EXPECT_EQ(first.number, 1U);
    EXPECT_EQ(feed.renders(), 1);
    EXPECT_EQ(grey_of(*first.jpeg), 60);

    // Behind by five pictures, the watcher gets the newest one, encoded once.
    for (int i = 0; i < 5; ++i) {
        feed.next_picture();
    }
    PictureStream::Part second = stream.next(first.number, 60s);
    ASSERT_TRUE(second.jpeg);
    EXPECT_EQ(second.number, 2U);
    EXPECT_EQ(feed.renders(), 2);
    EXPECT_EQ(grey_of(*second.jpeg), 110);

    // Another watcher asking for any picture shares the one there is.
    PictureStream::Part shared = stream.next(0, 60s);
    EXPECT_EQ(shared.number, 2U);
    EXPECT_EQ(shared.jpeg, second.jpeg);
    EXPECT_EQ(stream.encoded(), 2U);
}

TEST_F(Stream, AnUnchangedPictureIsGivenAgainAfterTheWait)
{
    PictureStream::Part first = stream.next(0, 60s);
    PictureStream::Part again = stream.next(first.number, 1ms);
    EXPECT_EQ(again.number, first.number);
    EXPECT_EQ(again.jpeg, first.jpeg);
    EXPECT_EQ(feed.renders(), 1);
}

TEST_F(Stream, AStopLetsAWaitingWatcherGoWithNothing)
{
    PictureStream::Part first = stream.next(0, 60s);
    auto waiting = std::async(std::launch::async, [&] { return stream.next(first.number, 3600s); });
    stream.stop();
    EXPECT_FALSE(waiting.get().jpeg);
    EXPECT_TRUE(stream.stopped());
    EXPECT_FALSE(stream.next(0, 60s).jpeg);
}

}  // namespace
