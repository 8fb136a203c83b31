// A series' files through the durable series writer: each frame (or the source's own
// picture of it) copied in and encoded in the run's format on the writer that writes its
// file, several at once, with an encoder for each shape of picture, and the files
// named strictly in order, so that the files saved are always the first ones handed over.
// A and -o give it resolved host targets: it knows nothing of DOS names.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "format/picture_format.hpp"
#include "machine/files/durable_series.hpp"
#include "saving/frame_sink.hpp"

namespace saving {

class SeriesWriter final : public FrameSink {
public:
    // The file of acquisition `index`, as the run names it.
    using Namer = std::function<NamedFile(long index)>;
    // Makes one writer's encoder, for pictures of one shape.
    using EncoderMaker = std::function<format::MadeEncoder(format::PictureShape)>;

    // A name that exists when its file is named is replaced, or kept (the series then
    // stops there, EEXIST).
    SeriesWriter(format::PictureFormat format, Namer namer, int in_flight = machine::DurableSeries::kDefaultInFlight,
                 machine::ExistingName existing = machine::ExistingName::replaced);
    SeriesWriter(EncoderMaker make_encoder, Namer namer, int in_flight = machine::DurableSeries::kDefaultInFlight,
                 machine::ExistingName existing = machine::ExistingName::replaced);

    bool take(long index, const frame::Frame& frame, const frame::NativePicture* native) override;
    long saved() override;
    // Also flushes the folders the names went into before any file counts as saved.
    bool finish() override;
    const SinkFailure& failure() const override { return failure_; }

    // Where the last file saved is on the host; empty while none is, or when its folder
    // could not be flushed (its name may not survive a power cut).
    std::string last_host_path() const { return last_ ? last_->target.host_path() : std::string(); }

private:
    struct InHand {
        std::string shown;
        FileTarget target;
    };
    void take_named(long long count);

    Namer namer_;
    machine::DurableSeries files_;
    std::deque<InHand> in_hand_;  // handed over and not named yet, in order: at most the number in flight
    long saved_ = 0;
    std::optional<InHand> last_;
    SinkFailure refused_;  // a file that had no place to go
    SinkFailure failure_;
    bool finished_ = false;
};

}  // namespace saving
