// A test machine with the simulated card on its bus, showing a picture whose every byte
// says where it is, or any source a test gives it.
#pragma once

#include "card/card.hpp"
#include "machine/grabber/sim_card.hpp"
#include "test_rig.hpp"

// (index * 7 + index / 512) mod 256 at each index of the 512 x 256 picture.
inline frame::GreyImage numbered_picture()
{
    frame::GreyImage p{frame::kFrameWidth, frame::kFrameHeight, std::vector<std::uint8_t>(frame::kFrameBytes)};
    for (std::size_t i = 0; i < p.pixels.size(); ++i) {
        p.pixels[i] = static_cast<std::uint8_t>(i * 7 + i / 512);
    }
    return p;
}

struct CardRig : TestRig {
    explicit CardRig(machine::VideoTiming timing = machine::VideoTiming::instant(), std::uint16_t base = 768,
                     std::unique_ptr<machine::VideoSource> source = nullptr, std::optional<long> fail_after = {})
        : sim({base, timing, fail_after},
              source ? std::move(source)
                     : std::make_unique<machine::PictureSequence>(std::vector<frame::GreyImage>{numbered_picture()}),
              clock)
    {
        sim.attach(bus);
    }
    card::CardLink link() { return {bus, clock}; }
    machine::SimCard sim;
};
