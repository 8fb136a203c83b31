// What a run that saves a source's own pictures asks of the card: the picture as its source
// delivered it of the frame last read out, beside the card's 512 x 256 frame.
#pragma once

#include "base/result.hpp"
#include "frame/native_picture.hpp"

namespace machine {

class NativeFrames {
public:
    virtual ~NativeFrames() = default;
    // Of the frame the card read out last (the one a read-out that began with the start
    // strobe saw): null when its source keeps none, as the chart, whose picture is the
    // card's own; the reason when the source could not give it.
    virtual base::Result<frame::NativeRef> last_read() const = 0;
    // The layouts the source's pictures come in, as far as it knows before they come.
    virtual frame::Layouts native_layouts() const = 0;
};

}  // namespace machine
