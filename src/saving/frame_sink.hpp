// Where a capture's frames go, chosen once for the run: the durable series writer (A, -o
// PATTERN) or standard output (-o -). A sink says what failed; its front end words it.
#pragma once

#include "base/result.hpp"
#include "frame/frame.hpp"
#include "frame/native_picture.hpp"
#include "saving/file_target.hpp"

namespace saving {

struct SinkFailure {
    enum class Stage {
        none,
        naming,    // the file had no place to go (why.reason says why, in the namer's words)
        encoding,  // its picture could not be encoded (why.reason: the encoder's words)
        writing,   // it could not be written or named (why.code: the errno)
        folder,    // every file was named, but a folder could not be flushed (why.code)
    };
    Stage stage = Stage::none;
    std::string shown;  // the file as its user knows it; for `folder`, the last one saved
    FileTarget target;  // and where it went, when it had a place
    base::Failure why;
};

class FrameSink {
public:
    virtual ~FrameSink() = default;

    // Takes the frame of acquisition `index` (from 0), copied: the source's own picture of
    // it when `native` is given (a run that saves those), otherwise the card's frame. False
    // when the capture stops here: this frame cannot be taken, or an earlier one failed
    // (failure() says which).
    virtual bool take(long index, const frame::Frame& frame, const frame::NativePicture* native) = 0;
    // How many frames are out so far: always the first ones taken.
    virtual long saved() = 0;
    // Waits for the frames in hand and puts them out in order, up to the first that failed.
    // False when one failed.
    virtual bool finish() = 0;
    virtual const SinkFailure& failure() const = 0;
};

}  // namespace saving
