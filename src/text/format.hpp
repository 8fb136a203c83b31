// The %d and %s of the program's texts: a format split into its pieces, filled in, and the
// conversions it asks for, which a translation must ask for alike.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace text {

// A value for %d, or a text for %s, inserted as it stands.
using Arg = std::variant<int, std::string_view>;

// A run of a formatted text: literal text, or what one argument filled in.
struct Piece {
    std::string text;
    int argument = -1;  // the argument's index; -1 for literal text
};

// The format's pieces in order, a literal piece (maybe empty) on either side of every
// argument. "%%" is one '%'; a conversion without an argument left, or any other character
// after '%', stays as written.
std::vector<Piece> pieces(std::string_view format, std::initializer_list<Arg> args);

// The pieces joined.
std::string format(std::string_view format, std::initializer_list<Arg> args);

// What a format asks its arguments for, in order: "ds" for "%d images dans %s". "%%" asks
// for nothing; any other character after '%' is a conversion of its own ("%n" gives 'n', a
// '%' that ends the text gives '%'), so that no translation can slip one in unseen.
std::string conversions(std::string_view format);

}  // namespace text
