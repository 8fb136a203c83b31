// A terminal for tests: what it sends is given read by read, what is sent to it is kept.
#pragma once

#include <deque>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "host/terminal/tty.hpp"

namespace testing_tty {

class FakeTty final : public host::terminal::Tty {
public:
    // The next read gives these bytes.
    void send(std::string bytes) { reads_.emplace_back(std::move(bytes)); }
    // The next read waits its time out with nothing.
    void pause() { reads_.emplace_back(std::nullopt); }
    // Every wait the reads asked for, in order.
    const std::deque<int>& waits() const { return waits_; }
    const std::string& written() const { return written_; }

    Size size() override { return size_; }
    Read read(std::string& into, int timeout_ms) override
    {
        waits_.push_back(timeout_ms);
        if (reads_.empty()) {
            if (--idle_reads_left_ < 0) {
                throw std::runtime_error("the fake terminal has nothing more to send");
            }
            return Read::timeout;
        }
        std::optional<std::string> next = std::move(reads_.front());
        reads_.pop_front();
        if (!next) {
            return Read::timeout;
        }
        into += *next;
        return Read::bytes;
    }
    bool write(std::string_view bytes) override
    {
        written_ += bytes;
        return true;
    }

    Size size_{80, 25, 0, 0};

private:
    std::deque<std::optional<std::string>> reads_;
    std::deque<int> waits_;
    std::string written_;
    int idle_reads_left_ = 1000;  // a test waiting for what never comes ends
};

}  // namespace testing_tty
