// The card driver against the simulated card: the exact port sequence of a read-out,
// where the bytes land, G and its messages, and an absent card.
#include <csignal>
#include <gtest/gtest.h>

#include "card/card.hpp"
#include "card/gel_command.hpp"
#include "card_rig.hpp"
#include "expected_screens.hpp"
#include "machine/bus/recording_tap.hpp"
#include "machine/grabber/sim_card.hpp"
#include "machine/stop.hpp"
#include "ui/screen_layout.hpp"

namespace {

using machine::PortAccess;
using Kind = machine::PortAccess::Kind;

// Builds the log of a read-out at base 768 from a card that is ready at once: 768 gives the data,
// 769 the status, 770 takes the commands. The picture is in row order, 512 bytes to a row.
std::vector<PortAccess> expected_readout(const std::vector<std::uint8_t>& picture)
{
    std::vector<PortAccess> seq = {{Kind::out, 770, 0x40}, {Kind::in, 769, 0}};
    // 0xC0 freezes the picture. The later writes go back to 0x80 after each other value, and that
    // return is part of the sequence compared.
    for (std::uint8_t v : {0xC0, 0x80, 0x82, 0x80, 0x84, 0x80}) {
        seq.push_back({Kind::out, 770, v});
    }
    for (int row = 0; row < 256; ++row) {
        for (int col = 0; col < 512; ++col) {
            // The byte is read before the 0x81, 0x80 pair, so the first read of a row needs no
            // step before it. The pair still follows the last column, ahead of the row's own 0x82,
            // 0x80.
            seq.push_back({Kind::in, 768, picture[static_cast<std::size_t>(row) * 512 + col]});
            seq.push_back({Kind::out, 770, 0x81});
            seq.push_back({Kind::out, 770, 0x80});
        }
        seq.push_back({Kind::out, 770, 0x82});
        seq.push_back({Kind::out, 770, 0x80});
    }
    seq.push_back({Kind::out, 770, 0x40});
    return seq;
}

TEST(ReadOut, IssuesExactlyTheCardsPortSequence)
{
    CardRig rig;
    machine::RecordingTap tap;
    // Set just before the read-out, so that the log holds nothing the rig did while it was built.
    rig.bus.set_tap(&tap);
    ASSERT_TRUE(card::lecture_sram(rig.link(), rig.state, rig.frame.low(), rig.frame.hi()));
    std::vector<PortAccess> expected = expected_readout(numbered_picture().pixels);
    // The sizes must agree before the loop below may index both logs.
    ASSERT_EQ(tap.log.size(), expected.size());
    // Counted by hand, apart from the helper: 2 + 6 + 256 * 1538 + 1 = 393737 accesses.
    EXPECT_EQ(tap.log.size(), 2u + 6u + 256u * (512u * 3u + 2u) + 1u);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(tap.log[i], expected[i]) << "access " << i;
    }
    std::size_t data_reads = std::count_if(tap.log.begin(), tap.log.end(),
                                           [](const PortAccess& a) { return a.kind == Kind::in && a.port == 768; });
    EXPECT_EQ(data_reads, 131072u);
}

// Each half holds 65536 bytes, or 128 rows. The numbered picture tells them apart: its byte 0 is 0
// and its byte 65536 is 128, so swapped halves would fail. Note that the call takes the low half
// first although the high one is filled first.
TEST(ReadOut, FirstRowsLandInImagehiThenImagelow)
{
    CardRig rig;
    ASSERT_TRUE(card::lecture_sram(rig.link(), rig.state, rig.frame.low(), rig.frame.hi()));
    const auto picture = numbered_picture().pixels;
    EXPECT_TRUE(std::equal(rig.frame.imagehi.begin(), rig.frame.imagehi.end(), picture.begin()));
    EXPECT_TRUE(std::equal(rig.frame.imagelow.begin(), rig.frame.imagelow.end(), picture.begin() + 65536));
}

TEST(ReadOut, WaitsForTheStatusBeforeFreezing)
{
    // PAL, 3 ms into a frame: the status reads non-zero until the next blanking at 40 ms.
    CardRig rig(machine::VideoTiming::pal());
    rig.clock.advance(std::chrono::milliseconds(3));
    machine::RecordingTap tap;
    rig.bus.set_tap(&tap);
    ASSERT_TRUE(card::lecture_sram(rig.link(), rig.state, rig.frame.low(), rig.frame.hi()));
    auto freeze = std::find(tap.log.begin(), tap.log.end(), PortAccess{Kind::out, 770, 0xC0});
    ASSERT_NE(freeze, tap.log.end());
    // Index 0 is the write of 0x40 and the last status read is just before the freeze, so a
    // position above 2 proves that at least one busy status came between and the loop below has
    // something to check.
    ASSERT_GT(freeze - tap.log.begin(), 2);
    EXPECT_EQ((freeze - 1)->value, 0) << "the last status read before the freeze is 0";
    for (auto it = tap.log.begin() + 1; it < freeze - 1; ++it) {
        EXPECT_EQ(it->port, 769);
        EXPECT_NE(it->value, 0);
    }
    // The clock began at 3 ms, so reaching 40 ms shows the wait lasted until the blanking.
    EXPECT_GE(rig.clock.now(), std::chrono::milliseconds(40));
}

TEST(ReadOut, AnEmptyBusIsGivenUpWithinTheBoundAndLeavesTheHalvesAlone)
{
    using namespace std::chrono_literals;
    struct Case {
        const char* what;
        machine::Clock::duration bound;
        bool stopped;  // a stop signal is in
        machine::Clock::duration least;
        machine::Clock::duration most;
    };
    const std::vector<Case> cases = {
        {"the card's own bound", card::kStatusTimeout, false, card::kStatusTimeout, card::kStatusTimeout + 10ms},
        {"a slow camera's", 4500ms, false, 4500ms, 4510ms},
        {"a stop does not wait for the end", 4500ms, true, 0ms, 10ms},
    };
    for (const Case& c : cases) {
        TestRig rig;  // no card
        rig.clock = machine::ManualClock(std::chrono::microseconds(10));
        // A marker to show that a failed read-out has not written over the picture from before.
        std::fill(rig.frame.imagehi.begin(), rig.frame.imagehi.end(), std::uint8_t{0x55});
        machine::RecordingTap tap;
        rig.bus.set_tap(&tap);
        if (c.stopped) {
            machine::request_stop(SIGTERM);
        }
        // EXPECT rather than ASSERT: a failure here must still reach clear_stop, because the stop
        // request lives outside the rig and would cut short the cases and tests that follow.
        EXPECT_FALSE(card::lecture_sram({rig.bus, rig.clock, c.bound}, rig.state, rig.frame.low(), rig.frame.hi()))
            << c.what;
        machine::clear_stop();
        EXPECT_GE(rig.clock.now(), c.least) << c.what;
        EXPECT_LE(rig.clock.now(), c.most) << c.what;
        EXPECT_EQ(tap.log.front(), (PortAccess{Kind::out, 770, 0x40})) << c.what;
        EXPECT_TRUE(std::none_of(tap.log.begin(), tap.log.end(),
                                 [](const PortAccess& a) { return a.kind == Kind::out && a.value != 0x40; }))
            << c.what << ": nothing but normal mode is written to a card that does not answer";
        EXPECT_EQ(rig.frame.imagehi[0], 0x55) << c.what;
    }
}

TEST(ReadOut, FollowsTheBaseAddress)
{
    CardRig rig(machine::VideoTiming::instant(), 772);
    // The rig's argument moves the simulated card and this call moves the driver's ports; both
    // must agree. The status and command ports follow the data port at +1 and +2.
    settings::set_data_port(rig.state, 772);
    EXPECT_EQ(rig.state.ctrl_port, 773);
    EXPECT_EQ(rig.state.cmde_port, 774);
    machine::RecordingTap tap;
    rig.bus.set_tap(&tap);
    ASSERT_TRUE(card::lecture_sram(rig.link(), rig.state, rig.frame.low(), rig.frame.hi()));
    for (const PortAccess& a : tap.log) {
        ASSERT_TRUE(a.port == 772 || a.port == 773 || a.port == 774) << a.port;
    }
    // Pixel 1 is 7, which shows that the data came from the card at its new address.
    EXPECT_EQ(rig.frame.imagehi[1], numbered_picture().pixels[1]);
}

TEST(GelCommand, TwiceFreezesAfterTheWaitThenReleases)
{
    CardRig rig;
    machine::RecordingTap tap;
    rig.bus.set_tap(&tap);
    card::gel_command(rig.con, rig.state, rig.link());
    EXPECT_TRUE(rig.state.gel);
    EXPECT_TRUE(rig.sim.frozen());
    EXPECT_EQ(message_line(rig), "Image figée  :  G = retour en mode normal.");
    // Freezing waits for a status of 0 but, unlike a read-out, writes no 0x40 first. The release
    // further down writes 0x40 without reading the status.
    EXPECT_EQ(tap.log, (std::vector<PortAccess>{{Kind::in, 769, 0}, {Kind::out, 770, 0xC0}}));
    tap.log.clear();
    card::gel_command(rig.con, rig.state, rig.link());
    EXPECT_FALSE(rig.state.gel);
    EXPECT_FALSE(rig.sim.frozen());
    EXPECT_EQ(message_line(rig), "Mode normal");
    EXPECT_EQ(rig.text(22), "") << "the longer freeze message was covered";
    EXPECT_EQ(tap.log, (std::vector<PortAccess>{{Kind::out, 770, 0x40}}));
}

// G chooses its branch by the gel flag, not by what the card is doing. After this read-out the
// flag is still set on a card already in normal mode, so the next G releases it again and a
// further one is needed to freeze.
TEST(GelCommand, AfterAReadOutWhileFrozenTakesTheNormalBranch)
{
    CardRig rig;
    card::gel_command(rig.con, rig.state, rig.link());
    ASSERT_TRUE(card::lecture_sram(rig.link(), rig.state, rig.frame.low(), rig.frame.hi()));
    EXPECT_FALSE(rig.sim.frozen()) << "a read-out ends in normal mode";
    EXPECT_TRUE(rig.state.gel) << "only G changes gel";
    machine::RecordingTap tap;
    rig.bus.set_tap(&tap);
    card::gel_command(rig.con, rig.state, rig.link());
    EXPECT_EQ(message_line(rig), "Mode normal");
    EXPECT_FALSE(rig.state.gel);
    EXPECT_EQ(tap.log, (std::vector<PortAccess>{{Kind::out, 770, 0x40}}));
}

TEST(GelCommand, NoCardAtTheStatusPortSaysSoAndLeavesGelAlone)
{
    TestRig rig;
    rig.clock = machine::ManualClock(std::chrono::microseconds(10));
    // Puts the long freeze message up beforehand, so the checks below also show that the refusal
    // replaces it with nothing left over.
    ui::message(rig.con, ui::kMessageLine, "Image figée  :  G = retour en mode normal.");
    rig.con.print_blanks(3, 6);
    // No bound is given here, so the wait falls back on kStatusTimeout, as the last check
    // confirms.
    card::gel_command(rig.con, rig.state, {rig.bus, rig.clock});
    EXPECT_FALSE(rig.state.gel);
    EXPECT_EQ(message_line(rig), "Pas de réponse de la carte au port 769 : vérifier l'adresse de base.");
    EXPECT_EQ(rig.text(22), "");
    EXPECT_LE(rig.clock.now(), card::kStatusTimeout + std::chrono::milliseconds(10));
}

}  // namespace
