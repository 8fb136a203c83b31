// libFuzzer target: line input. The first half drives LineInput with typed lines against a
// model of its conversion rules; the second types raw key codes into the console's line
// editor, which must stay on the screen whatever it is given.
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <string>

#include "console/console.hpp"
#include "console/line_input.hpp"
#include "machine/keyboard.hpp"
#include "machine/vga/display.hpp"
#include "machine/vga/vga.hpp"

namespace {

// Aborts instead of using assert, so a failed check also stops the fuzzer in builds that define
// NDEBUG.
void check(bool ok)
{
    if (!ok) {
        std::abort();
    }
}

// What a conversion must do, computed from the pending text alone.
struct Model {
    // Text taken from the lines but not yet converted; it must match the real input's pending
    // characters after a conversion that had text to work on.
    std::string pending;
    bool ended = false;

    // Skips blanks, taking lines as the real thing would; false at the end of input.
    bool skip(std::deque<console::TypedLine>& lines)
    {
        // Loops because a line of blanks is erased whole and another must then be fetched. Once
        // ended is set no more lines are taken, even if some remain.
        for (;;) {
            std::size_t first = pending.find_first_not_of(" \t\n\r\v\f");
            pending.erase(0, first == std::string::npos ? pending.size() : first);
            if (!pending.empty()) {
                return true;
            }
            if (ended || lines.empty()) {
                return false;
            }
            pending += lines.front().text;
            ended = lines.front().end_of_input;
            lines.pop_front();
        }
    }
};

void differential(const std::uint8_t* data, std::size_t size)
{
    // Lines: split at 0x0A; a 0x04 byte ends the input there.
    std::deque<console::TypedLine> lines;
    console::TypedLine current;
    std::size_t pos = 0;
    std::string ops;
    if (size > 0) {
        // The first byte sets how many operations follow, and the rest is typed text: 18 gives 18
        // % 16 = 2 operations, read from bytes 1 and 2, with the lines starting at byte 3.
        std::size_t op_count = data[0] % 16;
        for (pos = 1; pos < size && ops.size() < op_count; ++pos) {
            ops += static_cast<char>(data[pos]);
        }
    }
    for (; pos < size; ++pos) {
        char c = static_cast<char>(data[pos]);
        if (c == '\x04') {
            current.end_of_input = true;
            break;
        }
        current.text += c;
        if (c == '\n') {
            lines.push_back(current);
            current = {};
        }
    }
    // Whatever the bytes were, the last line queued carries end_of_input, so a correct reader has
    // a point at which to stop asking.
    if (!current.text.empty() || current.end_of_input) {
        current.end_of_input = true;
        lines.push_back(current);
    } else {
        lines.push_back({"", true});
    }
    // Copied before any conversion, because the callback pops from lines by reference; the model
    // needs its own queue to advance independently.
    std::deque<console::TypedLine> model_lines = lines;
    console::LineInput input([&lines] {
        if (lines.empty()) {
            std::abort();  // it asked again after the end of input
        }
        console::TypedLine line = lines.front();
        lines.pop_front();
        return line;
    });
    Model model;
    for (char op : ops) {
        static constexpr int kWidths[] = {3, 5, 20};
        // One byte picks both width and kind: 7 gives 7 % 3 = 1, width 5, and 7 / 3 = 2, even, so
        // a number; 4 gives width 5 and a word.
        int width = kWidths[static_cast<unsigned char>(op) % 3];
        bool number = (static_cast<unsigned char>(op) / 3) % 2 == 0;
        bool have = model.skip(model_lines);
        if (number) {
            // A starting value that shows whether a failed conversion wrote to its output.
            std::int64_t value = 12345;
            int result = input.scan_int(width, value);
            if (!have) {
                check(result == console::kEndOfInput);
                continue;
            }
            // The sign counts towards the width: with width 3, "-1234" converts to -12 and leaves
            // "34" pending. Indexing the first character is fine because skip returned true only
            // with text left.
            std::size_t used = (model.pending[0] == '+' || model.pending[0] == '-') ? 1 : 0;
            bool digit = static_cast<int>(used) < width && used < model.pending.size() && model.pending[used] >= '0' &&
                         model.pending[used] <= '9';
            if (!digit) {
                // Nothing is erased from the model here, so a lone sign or a letter must still be
                // pending in full afterwards.
                check(result == console::kNotConverted && value == 12345);
            } else {
                // Width 20 lets in twenty digits, which can exceed 64 bits. Unsigned arithmetic
                // wraps where signed would be undefined, so the result is compared modulo 2^64.
                std::uint64_t magnitude = 0;
                while (static_cast<int>(used) < width && used < model.pending.size() && model.pending[used] >= '0' &&
                       model.pending[used] <= '9') {
                    magnitude = magnitude * 10 + static_cast<std::uint64_t>(model.pending[used] - '0');
                    ++used;
                }
                // Two's complement negation done in unsigned arithmetic, for the same reason.
                std::uint64_t expected = model.pending[0] == '-' ? ~magnitude + 1 : magnitude;
                check(result == console::kConverted && static_cast<std::uint64_t>(value) == expected);
                model.pending.erase(0, used);
            }
        } else {
            std::string word = "unchanged";
            int result = input.scan_word(width, word);
            if (!have) {
                check(result == console::kEndOfInput && word == "unchanged");
                continue;
            }
            std::size_t end = model.pending.find_first_of(" \t\n\r\v\f");
            // A word ends at the first blank or at the width, whichever comes first; the blank
            // itself stays pending for the next skip.
            std::size_t length = std::min<std::size_t>(end == std::string::npos ? model.pending.size() : end,
                                                       static_cast<std::size_t>(width));
            check(result == console::kConverted && word == model.pending.substr(0, length));
            model.pending.erase(0, length);
        }
        // Pending characters are kept, in order.
        check(std::string(input.pending().begin(), input.pending().end()) == model.pending);
    }
}

// Needs at least one byte, since the starting column is taken from data[0 % size]. The remainders
// keep the cursor start within columns 1 to 80 and rows 1 to 25.
void line_editor(const std::uint8_t* data, std::size_t size)
{
    machine::Vga vga;
    machine::ScriptedKeyboard keys;
    for (std::size_t i = 0; i < size; ++i) {
        keys.press(data[i]);
    }
    machine::NullDisplay display;
    console::Console con(vga, keys, display);
    con.gotoxy(1 + data[0 % size] % 80, 1 + (size > 1 ? data[1] : 0) % 25);
    // The script holds a finite number of keys, so ScriptEnded is an ordinary way for this run to
    // finish, not a failure.
    try {
        for (int round = 0; round < 64; ++round) {
            std::int64_t value = 0;
            std::string word;
            int result = round % 2 == 0 ? con.scan_int(5, value) : con.scan_word(20, word);
            check(result >= -1 && result <= 1 && word.size() <= 20);
            check(vga.text().cursor_column() < 80 && vga.text().cursor_row() < 25);
            if (result == console::kEndOfInput) {
                break;
            }
            // A failed number leaves its text pending; without this the next word scan would take
            // that text instead of reading fresh keys.
            if (result == console::kNotConverted) {
                con.discard_pending_input();
            }
        }
    } catch (const machine::ScriptEnded&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    differential(data, size);
    if (size > 0) {
        line_editor(data, size);
    }
    return 0;
}
