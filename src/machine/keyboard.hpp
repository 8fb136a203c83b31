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
