// A series' files as command A saves them: each named by the operator's DOS name, its
// frame handed to the durable series writer, which encodes and writes several at once,
// and reported as the first files saved, in order, while later ones are still in flight.
#pragma once

#include <deque>
#include <span>
#include <string>

#include "format/picture_format.hpp"
#include "frame/frame.hpp"
#include "machine/files/dos_paths.hpp"
#include "machine/files/durable_series.hpp"
#include "saving/sauvegarde.hpp"

namespace saving {

class SeriesWriter {
public:
    // Each frame is encoded in `format`, on the writer that writes its file.
    explicit SeriesWriter(const machine::DriveMap& drives, format::PictureFormat format = format::PictureFormat::pcx,
                          int in_flight = machine::DurableSeries::kDefaultInFlight);

    // Starts saving the frame in the two halves (copied) as `named.fichier`. False when
    // the series stops here: this file cannot be written, or an earlier one failed (finish
    // tells which).
    bool hand_over(SaveResult named, frame::ConstHalf pimagelow, frame::ConstHalf pimagehi);
    // How many files are saved so far: the first ones handed over.
    int saved();
    // Waits for the files in hand, saves them in order up to the first that failed and
    // flushes the folder. False when a file failed (failure() says which, saved() how
    // many were saved before it).
    bool finish();

    // The last file saved, and the first that failed.
    const SaveResult& last() const { return last_; }
    const SaveResult& failure() const { return failure_; }

private:
    void take_named(int count);

    const machine::DriveMap& drives_;
    machine::FolderListings listings_;
    machine::DurableSeries files_;
    struct InHand {
        SaveResult file;
        std::string name;  // in its host folder
    };
    std::deque<InHand> in_hand_;  // handed over and not named yet, in order
    int saved_ = 0;
    SaveResult last_;
    SaveResult refused_;  // a file that could not even be started
    SaveResult failure_;
};

}  // namespace saving
