// The PC keyboard as the BIOS delivers it: one code at a time, 0 then the scan code
// for keys without a character.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <iterator>
#include <stdexcept>
#include <string_view>

namespace machine {

namespace key {
inline constexpr int backspace = 8;
inline constexpr int tab = 9;
inline constexpr int enter = 13;
inline constexpr int escape = 27;
inline constexpr int ctrl_d = 4;
inline constexpr int ctrl_z = 26;
inline constexpr int extended = 0;  // first code of a two-code key

// BIOS scan codes, the second code of a two-code key.
namespace scan {
inline constexpr int f1 = 59;  // F1..F10 are 59..68
inline constexpr int f11 = 133;
inline constexpr int f12 = 134;
inline constexpr int home = 71;
inline constexpr int up = 72;
inline constexpr int page_up = 73;
inline constexpr int left = 75;
inline constexpr int right = 77;
inline constexpr int end = 79;
inline constexpr int down = 80;
inline constexpr int page_down = 81;
inline constexpr int insert = 82;
inline constexpr int del = 83;

// With Shift, Ctrl and Alt: each group of F1..F10 runs on from its first.
inline constexpr int shift_f1 = 84;
inline constexpr int ctrl_f1 = 94;
inline constexpr int alt_f1 = 104;
inline constexpr int shift_f11 = 135;
inline constexpr int shift_f12 = 136;
inline constexpr int ctrl_f11 = 137;
inline constexpr int ctrl_f12 = 138;
inline constexpr int alt_f11 = 139;
inline constexpr int alt_f12 = 140;
inline constexpr int ctrl_up = 141;
inline constexpr int ctrl_down = 145;
inline constexpr int ctrl_left = 115;
inline constexpr int ctrl_right = 116;
inline constexpr int ctrl_home = 119;
inline constexpr int ctrl_end = 117;
inline constexpr int ctrl_page_up = 132;
inline constexpr int ctrl_page_down = 118;
inline constexpr int ctrl_insert = 146;
inline constexpr int ctrl_del = 147;
inline constexpr int alt_up = 152;
inline constexpr int alt_down = 160;
inline constexpr int alt_left = 155;
inline constexpr int alt_right = 157;
inline constexpr int alt_home = 151;
inline constexpr int alt_end = 159;
inline constexpr int alt_page_up = 153;
inline constexpr int alt_page_down = 161;
inline constexpr int alt_insert = 162;
inline constexpr int alt_del = 163;
inline constexpr int shift_tab = 15;  // the Tab key's own scan code
inline constexpr int ctrl_tab = 148;
inline constexpr int alt_tab = 165;

// What Alt gives with the keys of a character: their keys' scan codes, or codes of their own.
inline constexpr int alt_escape = 1;
inline constexpr int alt_backspace = 14;
inline constexpr int alt_enter = 28;
inline constexpr int alt_q = 16;  // the letter keys' rows: Q..P, A..L, Z..M
inline constexpr int alt_a = 30;
inline constexpr int alt_z = 44;
inline constexpr int alt_1 = 120;  // Alt-1..Alt-9 are 120..128
inline constexpr int alt_0 = 129;
inline constexpr int alt_minus = 130;
inline constexpr int alt_equals = 131;
}  // namespace scan
}  // namespace key

class Keyboard {
public:
    virtual ~Keyboard() = default;
    // Waits for the next code (0-255); the screen is brought up to date first.
    virtual int read_key() = 0;
    // Whether a code is waiting, without taking it.
    virtual bool key_waiting() = 0;
};

// Raised by a scripted keyboard asked for a key it does not have: the script is over.
struct ScriptEnded : std::runtime_error {
    ScriptEnded() : std::runtime_error("keyboard script ended") {}
};

// Keys given in advance, for tests and fuzzing.
class ScriptedKeyboard final : public Keyboard {
public:
    ScriptedKeyboard() = default;
    explicit ScriptedKeyboard(std::initializer_list<int> codes) : codes_(codes) {}

    void type(std::string_view text)
    {
        std::transform(text.begin(), text.end(), std::back_inserter(codes_),
                       [](char c) { return c == '\n' ? key::enter : static_cast<unsigned char>(c); });
    }
    void press(int code) { codes_.push_back(code); }
    void press_extended(int scan) { codes_.insert(codes_.end(), {key::extended, scan}); }
    std::size_t remaining() const { return codes_.size(); }

    int read_key() override
    {
        if (codes_.empty()) {
            throw ScriptEnded();
        }
        int code = codes_.front();
        codes_.pop_front();
        return code;
    }
    bool key_waiting() override { return !codes_.empty(); }

private:
    std::deque<int> codes_;
};

}  // namespace machine
