#include "host/terminal/keys/terminfo_keys.hpp"

#include <cstdint>
#include <ncurses.h>
#include <string>
#include <term.h>

#include "host/terminal/terminfo_string.hpp"

namespace host::terminal {
namespace {

void add(KeyDecoder& decoder, const std::string& name, KeyEvent event)
{
    if (const char* value = terminfo_string(name.c_str())) {
        decoder.add_sequence(value, event);
    }
}

}  // namespace

void add_terminfo_keys(KeyDecoder& decoder)
{
    using K = NamedKey;
    struct Named {
        const char* plain;    // the standard capability
        const char* shifted;  // its standard shifted one, if any
        const char* stem;     // the name ncurses' extended capabilities build on
        K key;
    };
    const Named keys[] = {
        {"kcuu1", "kri", "kUP", K::up},      {"kcud1", "kind", "kDN", K::down},     {"kcub1", "kLFT", "kLFT", K::left},
        {"kcuf1", "kRIT", "kRIT", K::right}, {"khome", "kHOM", "kHOM", K::home},    {"kend", "kEND", "kEND", K::end},
        {"kpp", "kPRV", "kPRV", K::page_up}, {"knp", "kNXT", "kNXT", K::page_down}, {"kich1", "kIC", "kIC", K::insert},
        {"kdch1", "kDC", "kDC", K::del},
    };
    for (const Named& k : keys) {
        add(decoder, k.plain, KeyEvent::named_key(k.key));
        add(decoder, k.shifted, KeyEvent::named_key(k.key, modifier::shift));
        // kUP5 is Ctrl-Up: the digit is xterm's modifier parameter.
        for (int parameter = 2; parameter <= 8; ++parameter) {
            add(decoder, std::string(k.stem) + std::to_string(parameter), KeyEvent::named_key(k.key, parameter - 1));
        }
    }
    add(decoder, "kcbt", KeyEvent::named_key(K::shift_tab));
    // kf13-kf24 are Shift with F1-F12, then Ctrl, Ctrl-Shift, Alt, Alt-Shift: ncurses' rule.
    const int group_modifiers[] = {0,
                                   modifier::shift,
                                   modifier::ctrl,
                                   modifier::ctrl | modifier::shift,
                                   modifier::alt,
                                   modifier::alt | modifier::shift};
    for (int n = 1; n <= 63; ++n) {
        auto key = static_cast<K>((n - 1) % 12);
        add(decoder, "kf" + std::to_string(n), KeyEvent::named_key(key, group_modifiers[(n - 1) / 12]));
    }
    // The keypad's corners and centre, and its Enter: NumLock on.
    add(decoder, "ka1", KeyEvent::keypad_key('7'));
    add(decoder, "ka3", KeyEvent::keypad_key('9'));
    add(decoder, "kb2", KeyEvent::keypad_key('5'));
    add(decoder, "kc1", KeyEvent::keypad_key('1'));
    add(decoder, "kc3", KeyEvent::keypad_key('3'));
    add(decoder, "kent", KeyEvent::keypad_key('\r'));
}

}  // namespace host::terminal
