/*
 * Queues a run of pictures to be encoded and written by a machine::DurableSeries. take() asks the
 * namer for a target, hands over the picture's shape and rows as one input and notes the name in
 * in_hand_; an EncodedFile later splits that input again and encodes the rows. Progress comes back
 * as a count, which take_named() turns into names by popping in_hand_ from the front, so both must
 * keep the same order. finish() ends the series and settles on one failure to report.
 */
#include "saving/series_writer.hpp"

#include <array>
#include <cstring>
#include <utility>

namespace saving {
namespace {

// What the writer that encodes a file learns of its picture besides the rows: its shape,
// sent ahead of the rows in the file's input.
constexpr std::size_t kShapeBytes = sizeof(format::PictureShape);

// Copies the object's own bytes, so PictureShape must stay trivially copyable; EncodedFile::make
// reads them back with the same size.
std::array<std::uint8_t, kShapeBytes> shape_bytes(const format::PictureShape& shape)
{
    std::array<std::uint8_t, kShapeBytes> bytes{};
    std::memcpy(bytes.data(), &shape, kShapeBytes);
    return bytes;
}

// A writer's encoder, as the durable series makes a file's bytes: the picture's shape, then
// its rows top to bottom. A picture of another shape than the last (a folder of pictures
// of several sizes) gets an encoder of its own shape.
class EncodedFile final : public machine::DurableSeries::FileMaker {
public:
    explicit EncodedFile(SeriesWriter::EncoderMaker make) : make_(std::move(make)) {}
    base::Result<std::span<const std::uint8_t>> make(std::span<const std::uint8_t> input) override
    {
        format::PictureShape shape;
        // Copied out rather than cast, as a byte span promises no alignment for a PictureShape.
        std::memcpy(&shape, input.data(), kShapeBytes);
        if (!encoder_ || shape != shape_) {
            // Dropped before the new one is made: if making it fails, encoder_ stays null and the
            // next call tries again, even for the shape still held in shape_.
            encoder_.reset();
            format::MadeEncoder made = make_(shape);
            if (!made) {
                return made.error();
            }
            encoder_ = std::move(*made);
            shape_ = shape;
        }
        const std::array<std::span<const std::uint8_t>, 1> rows{input.subspan(kShapeBytes)};
        return encoder_->encode(rows);
    }

private:
    SeriesWriter::EncoderMaker make_;
    std::unique_ptr<format::FrameEncoder> encoder_;
    format::PictureShape shape_;
};

machine::DurableSeries::MakerFactory files_made_by(SeriesWriter::EncoderMaker make_encoder)
{
    // Each call copies the maker into a new EncodedFile, which then keeps an encoder and shape of
    // its own.
    return [make = std::move(make_encoder)]() -> base::Result<std::unique_ptr<machine::DurableSeries::FileMaker>> {
        return std::unique_ptr<machine::DurableSeries::FileMaker>(std::make_unique<EncodedFile>(make));
    };
}

base::Failure errno_failure(int error)
{
    return {std::strerror(error), error};
}

}  // namespace

SeriesWriter::SeriesWriter(format::PictureFormat format, Namer namer, int in_flight, machine::ExistingName existing)
    : SeriesWriter([format](format::PictureShape shape) { return format::make_encoder(format, shape); },
                   std::move(namer), in_flight, existing)
{
}

SeriesWriter::SeriesWriter(EncoderMaker make_encoder, Namer namer, int in_flight, machine::ExistingName existing)
    : namer_(std::move(namer)), files_(in_flight, machine::TemporaryFile::unnamed_where_possible,
                                       files_made_by(std::move(make_encoder)), existing)
{
}

bool SeriesWriter::take(long index, const frame::Frame& frame, const frame::NativePicture* native)
{
    NamedFile named = namer_(index);
    if (!named.target) {
        // Kept apart from failure_, because a file queued earlier may still fail and finish()
        // reports that one first.
        refused_ = {SinkFailure::Stage::naming, std::move(named.shown), {}, named.target.error()};
        return false;
    }
    const FileTarget& target = *named.target;
    const auto shape = shape_bytes(native != nullptr ? format::shape_of(*native) : format::kCardFrame);
    // The shape goes first, where make() expects it.
    const bool added = native != nullptr ? files_.add(target.folder, target.name, {shape, native->bytes})
                                         : files_.add(target.folder, target.name, {shape, frame.hi(), frame.low()});
    // No reason is recorded here; finish() takes it from the series' outcome.
    if (!added) {
        return false;
    }
    // Pushed only once the series has accepted the file, and after add() has used the target that
    // is moved away here.
    in_hand_.push_back({std::move(named.shown), std::move(*named.target)});
    return true;
}
// The count is a running total, not an increment: with saved_ at 3 and a count of 5, two names are
// popped and last_ becomes the fifth file.
void SeriesWriter::take_named(long long count)
{
    while (saved_ < count && !in_hand_.empty()) {
        last_ = std::move(in_hand_.front());
        in_hand_.pop_front();
        ++saved_;
    }
}

// Also brings last_ up to date, so last_host_path() is only as recent as the latest call to this
// or finish().
long SeriesWriter::saved()
{
    take_named(files_.named());
    return saved_;
}

bool SeriesWriter::finish()
{
    // A repeated call gives the first call's verdict without finishing the series again.
    if (finished_) {
        return failure_.stage == SinkFailure::Stage::none;
    }
    finished_ = true;
    machine::DurableSeries::Outcome outcome = files_.finish();
    // Must come before the failure is looked up, so that the front of in_hand_ is the first file
    // left unnamed.
    take_named(outcome.named);
    if (outcome.failed >= 0) {
        // The first file not named is the one that failed.
        InHand failed = in_hand_.empty() ? InHand{} : std::move(in_hand_.front());
        const bool unmade = !outcome.unmade.empty();
        failure_ = {unmade ? SinkFailure::Stage::encoding : SinkFailure::Stage::writing, std::move(failed.shown),
                    std::move(failed.target),
                    unmade ? base::Failure{outcome.unmade, outcome.error} : errno_failure(outcome.error)};
    } else if (refused_.stage != SinkFailure::Stage::none) {
        failure_ = refused_;
    } else if (outcome.folder_failed && last_) {
        // Names the last file saved, then clears last_ so that last_host_path() returns an empty
        // string.
        failure_ = {SinkFailure::Stage::folder, std::move(last_->shown), std::move(last_->target),
                    errno_failure(outcome.error)};
        last_.reset();
    }
    in_hand_.clear();
    return failure_.stage == SinkFailure::Stage::none;
}

}  // namespace saving
