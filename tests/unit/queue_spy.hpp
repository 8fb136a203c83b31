// A camera's frame queue as a capture turns it on and off, for the tests of the captures
// that take every frame.
#pragma once

#include "machine/grabber/frame_queue.hpp"

class QueueSpy final : public machine::FrameQueueing {
public:
    void start_queue() override
    {
        ++starts;
        on = true;
    }
    void stop_queue() override
    {
        ++stops;
        on = false;
    }
    bool on = false;
    int starts = 0;
    int stops = 0;
};
