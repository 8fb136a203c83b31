// The scan-line rule step by step, as ZSoft's run-length rule states it: the oracle that
// every encoder path is compared with.
#pragma once

#include <cstdint>
#include <vector>

#include "frame/frame.hpp"
#include "pcx/encoder.hpp"
#include "pcx/pcx_layout.hpp"
#include "pcx_test_support.hpp"

namespace pcx_oracle {

template <typename Out> std::int16_t reference_encLine(const std::uint8_t* in, int len, Out& out)
{
    std::uint8_t last = in[0];
    std::uint8_t runCount = 1;
    std::int16_t total = 0;
    for (int i = 1; i < len; ++i) {
        if (in[i] == last) {
            if (++runCount == 63) {
                std::int16_t w = pcx::encput(last, runCount, out);
                if (w == 0) {
                    return 0;
                }
                total = static_cast<std::int16_t>(total + w);
                runCount = 0;
            }
        } else {
            if (runCount != 0) {
                std::int16_t w = pcx::encput(last, runCount, out);
                if (w == 0) {
                    return 0;
                }
                total = static_cast<std::int16_t>(total + w);
            }
            last = in[i];
            runCount = 1;
        }
    }
    if (runCount != 0) {
        std::int16_t w = pcx::encput(last, runCount, out);
        return w == 0 ? 0 : static_cast<std::int16_t>(total + w);
    }
    return total;
}

// The whole file the rule makes of a frame: header, imagehi's rows then imagelow's, the
// marker and the grey ramp.
inline std::vector<std::uint8_t> reference_file(const frame::Frame& frame)
{
    VectorOut out;
    out.bytes.assign(pcx::kHeader.begin(), pcx::kHeader.end());
    for (const auto* half : {&frame.imagehi, &frame.imagelow}) {
        for (int r = 0; r < frame::kHalfRows; ++r) {
            reference_encLine(half->data() + static_cast<std::size_t>(r) * frame::kFrameWidth, frame::kFrameWidth, out);
        }
    }
    out.bytes.push_back(0x0C);
    for (int n = 0; n < 256; ++n) {
        out.bytes.insert(out.bytes.end(), 3, static_cast<std::uint8_t>(n));
    }
    return out.bytes;
}

}  // namespace pcx_oracle
