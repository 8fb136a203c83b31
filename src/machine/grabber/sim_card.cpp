#include "machine/grabber/sim_card.hpp"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "machine/bus/card_registers.hpp"

namespace machine {
namespace {

namespace reg = card_registers;

// A status read outside the blanking interval gives the processor away for at most this
// long, so that a driver's busy wait does not burn a core.
constexpr std::chrono::microseconds kStatusYield{200};

}  // namespace

SimCard::SimCard(Config config, std::unique_ptr<VideoSource> source, const Clock& clock)
    : config_(config), source_(std::move(source)), live_(dynamic_cast<LiveSource*>(source_.get())), clock_(clock),
      output_(*source_, config_.timing, clock_), memory_(std::make_unique<Memory>())
{
}

void SimCard::attach(PortBus& bus)
{
    bus.claim(config_.base, reg::kPortCount, *this);
}

void SimCard::freeze_picture()
{
    // A camera's picture is its newest. Timed, the picture is the frame that has just been
    // completed, numbered by the frames completed so far; instant, every freeze is a new frame.
    std::uint64_t frame = 0;
    if (live_ != nullptr) {
        LiveSource::Facts facts;
        frame::NativeRef native;
        frame = live_->hold(CardPicture(memory_->bytes), &facts, &native);
        frozen_facts_ = facts;
        frozen_native_ = std::move(native);
    } else {
        frame = config_.timing.is_instant() ? static_cast<std::uint64_t>(frames_frozen_)
                                            : config_.timing.frame_at(clock_.now());
        frozen_native_ = source_->render_with_native(frame, CardPicture(memory_->bytes));
    }
    live_frame_.reset();
    ++frames_frozen_;
    output_.show_frozen(frame, memory_->bytes);
}

std::uint8_t SimCard::status()
{
    if (dead_) {
        return kEmptyBusByte;
    }
    if (live_ != nullptr) {
        // Ready once the camera has delivered a frame the card has not held; a camera that
        // stops delivering leaves the card waiting, as a card without a signal does. A
        // triggered camera is asked for that frame while the card waits for it.
        if (live_->ready(ready_frame_)) {
            return 0;
        }
        live_->ask(ready_frame_);
        // Woken by the frame itself, so that a camera's frame is not left waiting for a poll.
        return live_->wait_ready(ready_frame_, kStatusYield) ? 0 : 0x01;
    }
    Clock::duration now = clock_.now();
    if (config_.timing.in_blanking(now) && config_.timing.frame_at(now) >= ready_frame_) {
        return reg::kBlanking;
    }
    // Outside a blanking interval, or inside one that comes too early, the next one to wait
    // for starts with the next frame.
    Clock::duration next_frame = config_.timing.period - now % config_.timing.period;
    clock_.pause(std::min<Clock::duration>(next_frame, kStatusYield));
    return reg::kScanning;
}

void SimCard::update_read_pointer()
{
    readable_ = frozen() && !dead_ && row_ < frame::kFrameHeight && column_ < frame::kFrameWidth;
    offset_ = readable_ ? static_cast<std::size_t>(row_) * frame::kFrameWidth + static_cast<std::size_t>(column_) : 0;
}

namespace {

// A pixel of the read-out: its data read, then the pixel strobe and the idle value. The
// driver repeats it along a row; the card recognises it and serves the row in one copy.
bool is_pixel_pattern(std::span<const PortOp> pattern, std::uint16_t base)
{
    const auto command = static_cast<std::uint16_t>(base + reg::kCommand);
    return pattern.size() == 3 && pattern[0].is_in && pattern[0].port == base + reg::kData && !pattern[1].is_in &&
           pattern[1].port == command && pattern[1].value == reg::kPixelStrobe && !pattern[2].is_in &&
           pattern[2].port == command && pattern[2].value == reg::kIdle;
}

}  // namespace

std::uint8_t* SimCard::run(std::span<const PortOp> pattern, std::size_t times, std::uint8_t* reads)
{
    if (is_pixel_pattern(pattern, config_.base)) {
        const std::size_t served = read_pixels(times, reads);
        reads += served;
        times -= served;
    }
    for (; times > 0; --times) {
        for (const PortOp& op : pattern) {
            if (op.is_in) {
                *reads++ = read(op.port);
            } else {
                write(op.port, op.value);
            }
        }
    }
    return reads;
}

// Up to `count` pixel patterns while they read the held picture: each reads the byte at
// the read pointer and moves it one column on, leaving the command byte idle. Past the
// row's end the rest is left to the single accesses. Returns the patterns served.
std::size_t SimCard::read_pixels(std::size_t count, std::uint8_t* reads)
{
    if (!readable_ || count == 0) {
        return 0;
    }
    const std::size_t n = std::min(count, static_cast<std::size_t>(frame::kFrameWidth - column_));
    std::memcpy(reads, memory_->bytes.data() + offset_, n);
    command_ = reg::kIdle;
    column_ += static_cast<int>(n);
    if (column_ < frame::kFrameWidth) {
        offset_ += n;
    } else {
        update_read_pointer();
    }
    return n;
}

std::uint8_t SimCard::read_slow(std::uint16_t port)
{
    switch (port - config_.base) {
    case reg::kData:
        if (dead_ || row_ >= frame::kFrameHeight || column_ >= frame::kFrameWidth) {
            return kEmptyBusByte;
        }
        if (!frozen()) {
            // Live, the memory follows the frame being scanned.
            std::uint64_t frame = live_ != nullptr ? live_->newest() : config_.timing.frame_at(clock_.now());
            if (live_frame_ != frame) {
                source_->render(frame, CardPicture(memory_->bytes));
                live_frame_ = frame;
            }
        }
        return memory_->bytes[static_cast<std::size_t>(row_) * frame::kFrameWidth + static_cast<std::size_t>(column_)];
    case reg::kStatus:
        return status();
    default:
        return kEmptyBusByte;
    }
}

void SimCard::write(std::uint16_t port, std::uint8_t value)
{
    if (port - config_.base != reg::kCommand) {
        return;
    }
    // A strobe or the idle value during a read-out, the common case, stays a leaf call.
    if ((value & command_ & reg::kReadOut) != 0 && !dead_) {
        command_ = value;
        if (value != reg::kIdle) {
            strobe(value);
        }
        return;
    }
    change_mode(value);
}

void SimCard::change_mode(std::uint8_t value)
{
    if (dead_) {
        return;
    }
    const bool was_frozen = frozen();
    command_ = value;
    if (!frozen()) {
        if (config_.fail_after && frames_frozen_ >= *config_.fail_after) {
            dead_ = true;
        }
        if (was_frozen && live_ != nullptr) {
            ready_frame_ = live_->newest() + 1;
        } else if (was_frozen && !config_.timing.is_instant()) {
            // Back to normal, the card digitises a new frame before it reports ready again:
            // two freezes never hold the same frame.
            ready_frame_ = config_.timing.frame_at(clock_.now()) + 1;
        }
        if (dead_) {
            output_.show_nothing();
        } else {
            output_.show_live();
        }
        update_read_pointer();
        return;
    }
    if (!was_frozen) {
        freeze_picture();
    }
    strobe(value);
}

void SimCard::strobe(std::uint8_t value)
{
    // Strobes act on the write of the strobe value; the idle value between them does nothing.
    switch (value) {
    case reg::kPixelStrobe:
        ++column_;
        if (readable_ && column_ < frame::kFrameWidth) {
            ++offset_;
            return;
        }
        break;
    case reg::kLineStrobe:
        ++row_;
        column_ = 0;
        break;
    case reg::kStartStrobe:
        row_ = 0;
        column_ = 0;
        if (frozen()) {
            read_native_ = frozen_native_;  // a read-out of the frozen frame begins
        }
        break;
    default:
        break;
    }
    update_read_pointer();
}

}  // namespace machine
