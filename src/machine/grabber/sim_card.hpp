// The simulated frame-grabber card: it answers at its own base address and follows the
// card's command bytes. Live, its memory follows the picture; frozen, it holds the last
// completed frame; in read-out mode the strobes move its read pointer.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "machine/bus/card_registers.hpp"
#include "machine/bus/port_bus.hpp"
#include "machine/clock.hpp"
#include "machine/grabber/live_source.hpp"
#include "machine/grabber/native_frames.hpp"
#include "machine/grabber/video_output.hpp"
#include "machine/grabber/video_source.hpp"
#include "machine/grabber/video_timing.hpp"

namespace machine {

class SimCard final : public PortDevice, public NativeFrames {
public:
    struct Config {
        std::uint16_t base = card_registers::kDefaultBase;
        VideoTiming timing = VideoTiming::pal();
        // After this many frozen frames, the next return to normal mode kills the card:
        // status stuck at non-zero, data stuck at 0xFF.
        std::optional<long> fail_after;
    };

    SimCard(Config config, std::unique_ptr<VideoSource> source, const Clock& clock);

    void attach(PortBus& bus);
    std::uint8_t in(std::uint16_t port) override { return read(port); }
    void out(std::uint16_t port, std::uint8_t value) override { write(port, value); }
    std::uint8_t* run(std::span<const PortOp> pattern, std::size_t times, std::uint8_t* reads) override;

    bool frozen() const { return (command_ & card_registers::kReadOut) != 0; }
    bool dead() const { return dead_; }
    long frames_frozen() const { return frames_frozen_; }
    // What a control monitor shows, read from any thread.
    const VideoOutput& video_output() const { return output_; }
    // What the camera said of the picture the last freeze held; unset without a camera.
    const std::optional<LiveSource::Facts>& frozen_facts() const { return frozen_facts_; }
    // The source's own picture of the frame read out last, taken when the card froze it.
    base::Result<frame::NativeRef> last_read() const override { return read_native_; }
    frame::Layouts native_layouts() const override { return source_->native_layouts(); }

    // Everything the card holds but its picture, so that tests can tell two cards apart.
    struct State {
        std::uint8_t command;
        int row;
        int column;
        bool readable;
        std::size_t offset;
        std::optional<std::uint64_t> live_frame;
        long frames_frozen;
        bool dead;
        bool operator==(const State&) const = default;
    };
    State state() const { return {command_, row_, column_, readable_, offset_, live_frame_, frames_frozen_, dead_}; }
    std::span<const std::uint8_t> memory() const { return memory_->bytes; }

private:
    // The ports' behaviour, inlined into run(): a read-out is hundreds of thousands of them.
    std::uint8_t read(std::uint16_t port)
    {
        if (port == config_.base && readable_) {
            return memory_->bytes[offset_];
        }
        return read_slow(port);
    }
    void write(std::uint16_t port, std::uint8_t value);
    std::uint8_t read_slow(std::uint16_t port);
    std::size_t read_pixels(std::size_t count, std::uint8_t* reads);
    void freeze_picture();
    [[gnu::noinline]] void change_mode(std::uint8_t value);
    void strobe(std::uint8_t value);
    void update_read_pointer();
    std::uint8_t status();

    Config config_;
    std::unique_ptr<VideoSource> source_;
    LiveSource* live_;  // the source when it is a camera, which then sets the pace
    const Clock& clock_;
    VideoOutput output_;
    // On a cache line boundary: a row is copied out of it at a time.
    struct alignas(64) Memory {
        std::array<std::uint8_t, frame::kFrameBytes> bytes{};
    };
    std::unique_ptr<Memory> memory_;
    std::uint8_t command_ = card_registers::kNormal;
    int row_ = 0;
    int column_ = 0;
    // Derived from the above: whether a data read hits the held picture, and where.
    bool readable_ = false;
    std::size_t offset_ = 0;
    std::optional<std::uint64_t> live_frame_;  // the live frame the memory holds, if any
    std::optional<LiveSource::Facts> frozen_facts_;
    // The source's own picture of the frozen frame, and of the frame last read out.
    base::Result<frame::NativeRef> frozen_native_ = frame::NativeRef{};
    base::Result<frame::NativeRef> read_native_ = frame::NativeRef{};
    long frames_frozen_ = 0;
    // The first frame whose blanking reports ready: the one after the last return to normal.
    std::uint64_t ready_frame_ = 0;
    bool dead_ = false;
};

}  // namespace machine
