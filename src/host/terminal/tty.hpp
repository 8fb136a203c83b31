// The user's terminal as a device: its size, the bytes it sends, the bytes sent to it.
// The screen and the keys reach it through this, so that tests can stand in for it.
#pragma once

#include <string>
#include <string_view>

namespace host::terminal {

class Tty {
public:
    struct Size {
        int columns = 0;
        int rows = 0;
        int pixel_width = 0;  // 0 where the terminal does not tell
        int pixel_height = 0;
    };
    enum class Read {
        bytes,        // some were appended
        timeout,      // none came in the time given
        interrupted,  // a signal came first
        closed,       // the terminal is gone: end of input, a hang-up or an error
    };

    virtual ~Tty() = default;
    virtual Size size() = 0;
    // Waits at most timeout_ms (0: not at all) for bytes and appends what there is.
    virtual Read read(std::string& into, int timeout_ms) = 0;
    // Writes all of `bytes`; false when the terminal took them not.
    virtual bool write(std::string_view bytes) = 0;
};

// The terminal on standard input and output.
class StandardTty final : public Tty {
public:
    Size size() override;
    Read read(std::string& into, int timeout_ms) override;
    bool write(std::string_view bytes) override;
};

}  // namespace host::terminal
