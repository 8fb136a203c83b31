// The Terminal's keys and size read through a fake tty, on an ncurses screen of its own:
// late answers are no keys, and keys typed while the size notice is up are dropped.
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <ncurses.h>
#include <string>

#include "fake_tty.hpp"
#include "host/terminal/screen/terminal.hpp"
#include "machine/clock.hpp"
#include "machine/vga/vga.hpp"

namespace {

using testing_tty::FakeTty;

class TerminalOnAFakeTty : public testing::Test {
protected:
    void SetUp() override
    {
        out_ = std::tmpfile();
        in_ = std::fopen("/dev/null", "r");
        ASSERT_NE(out_, nullptr);
        ASSERT_NE(in_, nullptr);
        screen_ = newterm("xterm", out_, in_);
        ASSERT_NE(screen_, nullptr);
        set_term(screen_);
        auto tty = std::make_unique<FakeTty>();
        tty_ = tty.get();
        terminal_ = std::make_unique<host::terminal::Terminal>(std::move(tty), vga_,
                                                               std::make_unique<host::terminal::NoPicture>(), clock_);
    }
    void TearDown() override
    {
        terminal_.reset();
        if (screen_ != nullptr) {
            endwin();
            delscreen(screen_);
        }
        if (out_ != nullptr) {
            std::fclose(out_);
        }
        if (in_ != nullptr) {
            std::fclose(in_);
        }
    }
    // Row y (from 0) as ncurses holds it.
    static std::string row(int y)
    {
        char text[200] = {};
        mvwinnstr(stdscr, y, 0, text, sizeof text - 1);
        return text;
    }

    machine::Vga vga_;
    machine::ManualClock clock_;
    FakeTty* tty_ = nullptr;
    std::unique_ptr<host::terminal::Terminal> terminal_;

private:
    std::FILE* out_ = nullptr;
    std::FILE* in_ = nullptr;
    SCREEN* screen_ = nullptr;
};

TEST_F(TerminalOnAFakeTty, LateAnswersAreNoKeys)
{
    tty_->send("\x1b]11;rgb:bbbb/bbbb/bbbb\x1b\\\x9b?65c\x1bP>|XTerm(390)\x1b\\");
    tty_->send("\x1b_Gi=1;");
    tty_->pause();  // a slow link: the rest of the answer comes later
    tty_->send("OK\x1b\\q");
    EXPECT_EQ(terminal_->read_key(), 'q');
    EXPECT_FALSE(terminal_->key_waiting());
}

TEST_F(TerminalOnAFakeTty, KeysTypedWhileTheSizeNoticeIsUpAreDropped)
{
    tty_->size_ = {60, 20, 0, 0};
    tty_->send("q");
    EXPECT_FALSE(terminal_->key_waiting());
    EXPECT_EQ(COLS, 60);
    EXPECT_EQ(LINES, 20);
    EXPECT_NE(row(0).find("Terminal de 60 x 20"), std::string::npos) << row(0);
    tty_->size_ = {80, 25, 0, 0};
    EXPECT_FALSE(terminal_->key_waiting()) << "the q typed blind";
    EXPECT_EQ(row(0).find("Terminal de"), std::string::npos) << "the screen is back";
    tty_->send("a");
    EXPECT_EQ(terminal_->read_key(), 'a');
}

}  // namespace
