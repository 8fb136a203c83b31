/*
 * Feeds field conversions from one queue of typed characters. Both scans first go through
 * skip_blanks, which reads another line only when nothing but blanks is left, so several fields
 * typed on one line are served without asking again. A successful scan takes its field off the
 * front and leaves the rest queued.
 */
#include "console/line_input.hpp"

namespace console {
namespace {

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

}  // namespace

bool LineInput::skip_blanks()
{
    for (;;) {
        while (!pending_.empty() && is_blank(pending_.front())) {
            pending_.pop_front();
        }
        if (!pending_.empty()) {
            return true;
        }
        // Checked only once the queue is empty, so text typed before the end-of-file key is still
        // converted.
        if (ended_) {
            return false;
        }
        TypedLine line = read_line_();
        pending_.insert(pending_.end(), line.text.begin(), line.text.end());
        ended_ = line.end_of_input;
    }
}

int LineInput::scan_int(int width, std::int64_t& value)
{
    if (!skip_blanks()) {
        return kEndOfInput;
    }
    std::size_t used = 0;
    bool negative = false;
    if (pending_[0] == '+' || pending_[0] == '-') {
        negative = pending_[0] == '-';
        used = 1;
    }
    // A field with no digit converts nothing and takes nothing, its sign included.
    if (static_cast<int>(used) >= width || used >= pending_.size() || !is_digit(pending_[used])) {
        return kNotConverted;
    }
    // Unsigned, so too many digits wrap instead of overflowing; -5 becomes ~5 + 1, which casts
    // back to -5. With width 3, "-123" gives -12 and leaves "3".
    std::uint64_t magnitude = 0;
    while (static_cast<int>(used) < width && used < pending_.size() && is_digit(pending_[used])) {
        magnitude = magnitude * 10 + static_cast<std::uint64_t>(pending_[used] - '0');
        ++used;
    }
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(used));
    value = static_cast<std::int64_t>(negative ? ~magnitude + 1 : magnitude);
    return kConverted;
}

int LineInput::scan_word(int width, std::string& word)
{
    if (!skip_blanks()) {
        return kEndOfInput;
    }
    word.clear();
    while (static_cast<int>(word.size()) < width && !pending_.empty() && !is_blank(pending_.front())) {
        word += pending_.front();
        pending_.pop_front();
    }
    return kConverted;
}

}  // namespace console
