/*
 * Splits what follows a kind's name into an optional head and an ordered list of name=value
 * settings. The first character of that text decides whether a head may come, then the
 * comma-separated fields are taken in turn. The first bad field ends the parse with a failure that
 * quotes it, so a partial result never gets out.
 */
#include "app/kind_settings.hpp"

#include "text/format.hpp"
#include "text/translate.hpp"

namespace app {
namespace {

// The fields between commas, empty ones kept so that they are refused.
std::vector<std::string_view> fields_of(std::string_view text)
{
    std::vector<std::string_view> fields;
    for (std::size_t comma = text.find(','); comma != std::string_view::npos; comma = text.find(',')) {
        fields.push_back(text.substr(0, comma));
        text.remove_prefix(comma + 1);
    }
    fields.push_back(text);
    return fields;
}

}  // namespace

bool names_kind(std::string_view text, std::string_view name)
{
    return text.starts_with(name) &&
           (text.size() == name.size() || text[name.size()] == ':' || text[name.size()] == ',');
}

base::Result<KindSettings> parse_settings(std::string_view rest, const SettingsSyntax& syntax)
{
    KindSettings parsed;
    if (rest.empty()) {
        return parsed;
    }
    auto refused = [&syntax](std::string_view field) {
        // TRANSLATORS: what is refused ("a camera setting"), its form, then what was typed.
        return base::Failure{
            text::format(text::tr("%s is written %s, not \"%s\""), {text::tr(syntax.what), syntax.written, field})};
    };
    const char separator = rest.front();
    if (separator != ':' && separator != ',') {
        return refused(rest);
    }
    std::vector<std::string_view> fields = fields_of(rest.substr(1));
    auto field = fields.begin();
    // With the flag set, ":fail-after=2" leaves the head unset and gives one setting; without it,
    // the whole field becomes the head. The dereference holds because fields_of returns at least
    // one field, even for empty text.
    if (separator == ':' && !(syntax.head_may_be_a_setting && field->find('=') != std::string_view::npos)) {
        parsed.head = std::string(*field++);
    }
    for (; field != fields.end(); ++field) {
        const std::size_t equals = field->find('=');
        // The first '=' divides, so "a=b=c" sets a to "b=c"; "a", "=1", "a=" and the empty field
        // after a trailing comma are refused.
        if (equals == 0 || equals == std::string_view::npos || equals + 1 == field->size()) {
            return refused(*field);
        }
        parsed.settings.push_back({std::string(field->substr(0, equals)), std::string(field->substr(equals + 1))});
    }
    return parsed;
}

}  // namespace app
