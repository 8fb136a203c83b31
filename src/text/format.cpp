/*
 * Walks a format one character at a time to split, fill or check it. format() joins what pieces()
 * returns, while conversions() scans on its own and needs no arguments.
 */
#include "text/format.hpp"

namespace text {

std::vector<Piece> pieces(std::string_view format, std::initializer_list<Arg> args)
{
    // Starts with one empty literal, so out.back() is valid from the first character.
    std::vector<Piece> out(1);
    const Arg* next = args.begin();
    for (std::size_t i = 0; i < format.size(); ++i) {
        // A '%' at the very end gives '\0' here and is copied as text.
        const char conversion = i + 1 < format.size() && format[i] == '%' ? format[i + 1] : '\0';
        if (conversion == '%') {
            out.back().text += '%';
            ++i;
        } else if ((conversion == 'd' || conversion == 's') && next != args.end()) {
            Piece arg;
            arg.argument = static_cast<int>(next - args.begin());
            if (const int* number = std::get_if<int>(next)) {
                arg.text = std::to_string(*number);
            } else {
                arg.text = std::string(std::get<std::string_view>(*next));
            }
            out.push_back(std::move(arg));
            // Opens the literal that follows: "%d images" with 12 gives "", "12" and " images".
            out.emplace_back();
            ++next;
            ++i;
        } else {
            out.back().text += format[i];
        }
    }
    return out;
}

std::string format(std::string_view format, std::initializer_list<Arg> args)
{
    std::string out;
    for (const Piece& piece : pieces(format, args)) {
        out += piece.text;
    }
    return out;
}

std::string conversions(std::string_view format)
{
    std::string out;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            continue;
        }
        if (i + 1 == format.size()) {
            // The increment in the condition steps over the second character, so "%%d" asks for
            // nothing.
            out += '%';
        } else if (format[++i] != '%') {
            out += format[i];
        }
    }
    return out;
}

}  // namespace text
