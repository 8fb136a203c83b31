/*
 * Orders names by walking both at once, a byte or a whole run of digits at a time; the first
 * difference decides, then the length left over, then leading zeros.
 */
#include "machine/grabber/natural_order.hpp"

namespace machine {
namespace {

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

}  // namespace

bool natural_less(std::string_view a, std::string_view b)
{
    std::size_t i = 0;
    std::size_t j = 0;
    int zeros_tie = 0;  // which of two equal numbers had fewer leading zeros, first seen
    while (i < a.size() && j < b.size()) {
        if (!is_digit(a[i]) || !is_digit(b[j])) {
            if (a[i] != b[j]) {
                // Unsigned, so that bytes from 0x80 up sort after ASCII whatever the sign of char.
                return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
            }
            ++i;
            ++j;
            continue;
        }
        const std::size_t a_start = i;
        const std::size_t b_start = j;
        while (i < a.size() && a[i] == '0') {
            ++i;
        }
        while (j < b.size() && b[j] == '0') {
            ++j;
        }
        const std::size_t a_digits_start = i;
        const std::size_t b_digits_start = j;
        while (i < a.size() && is_digit(a[i])) {
            ++i;
        }
        while (j < b.size() && is_digit(b[j])) {
            ++j;
        }
        std::string_view a_number = a.substr(a_digits_start, i - a_digits_start);
        std::string_view b_number = b.substr(b_digits_start, j - b_digits_start);
        // With leading zeros skipped, the longer run is the larger number, so nothing is converted
        // and no length can overflow: "2" has fewer digits than "10".
        if (a_number.size() != b_number.size()) {
            return a_number.size() < b_number.size();
        }
        if (a_number != b_number) {
            return a_number < b_number;
        }
        const std::size_t a_zeros = a_digits_start - a_start;
        const std::size_t b_zeros = b_digits_start - b_start;
        // Only the first difference in zeros is kept, for use if all else ties: "a1" comes before
        // "a01", yet "a01b" before "a1c".
        if (zeros_tie == 0 && a_zeros != b_zeros) {
            zeros_tie = a_zeros < b_zeros ? -1 : 1;
        }
    }
    if ((a.size() - i) != (b.size() - j)) {
        return a.size() - i < b.size() - j;
    }
    // Identical names give false, as a strict ordering must.
    return zeros_tie < 0;
}

}  // namespace machine
