#include "saving/series_writer.hpp"

#include <new>
#include <optional>

#include "saving/frame_file.hpp"

namespace saving {

namespace {

// Each writer encodes in a file buffer of its own: a writer serves one series, so one
// format. The frame comes as its low half, then its high half. An encoder that fails can
// only have run out of memory: the series reports it so.
machine::DurableSeries::Maker encoder_for(format::PictureFormat format)
{
    return [format](std::span<const std::uint8_t> halves) {
        thread_local std::optional<FrameFile> file;
        if (!file) {
            file.emplace(format);
        }
        std::string error;
        std::span<const std::uint8_t> bytes =
            file->encode(frame::ConstHalf(halves.data(), frame::kHalfBytes),
                         frame::ConstHalf(halves.data() + frame::kHalfBytes, frame::kHalfBytes), error);
        if (bytes.empty()) {
            throw std::bad_alloc();
        }
        return bytes;
    };
}

}  // namespace

SeriesWriter::SeriesWriter(const machine::DriveMap& drives, format::PictureFormat format, int in_flight)
    : drives_(drives), files_(in_flight, machine::TemporaryFile::unnamed_where_possible, encoder_for(format))
{
}

bool SeriesWriter::hand_over(SaveResult named, frame::ConstHalf pimagelow, frame::ConstHalf pimagehi)
{
    machine::DriveMap::Resolved target = drives_.resolve(named.fichier, &listings_);
    if (target.unmapped_drive != 0) {
        named.reason = unmapped_drive_reason(target.unmapped_drive);
    } else if (target.error != 0) {
        named.reason = reason_for(target.error);
        named.error = target.error;
    }
    if (!named.reason.empty()) {
        refused_ = std::move(named);
        return false;
    }
    named.folder = target.folder;
    named.host_path = target.host_path();
    if (!files_.add(target.folder, target.name, {pimagelow, pimagehi})) {
        return false;
    }
    listings_.add(target.folder, target.name);
    in_hand_.push_back({std::move(named), target.name});
    return true;
}

void SeriesWriter::take_named(int count)
{
    while (saved_ < count && !in_hand_.empty()) {
        last_ = std::move(in_hand_.front().file);
        last_.ok = true;
        in_hand_.pop_front();
        ++saved_;
    }
}

int SeriesWriter::saved()
{
    take_named(files_.named());
    return saved_;
}

bool SeriesWriter::finish()
{
    machine::DurableSeries::Outcome outcome = files_.finish();
    take_named(outcome.named);
    if (outcome.failed >= 0) {
        // The first file not named is the one that failed.
        InHand failed = in_hand_.empty() ? InHand{} : std::move(in_hand_.front());
        failure_ = std::move(failed.file);
        failure_.ok = false;
        failure_.reason = reason_for_save(outcome.error, failure_.folder, failed.name);
        failure_.error = outcome.error;
    } else if (!refused_.fichier.empty()) {
        failure_ = refused_;
    } else if (outcome.folder_failed) {
        last_.ok = false;  // its name may not survive a power cut
        failure_ = last_;
        failure_.reason = reason_for(outcome.error);
        failure_.error = outcome.error;
    }
    in_hand_.clear();
    return failure_.fichier.empty();
}

}  // namespace saving
