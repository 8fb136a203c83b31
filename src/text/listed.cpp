#include "text/listed.hpp"

#include "text/format.hpp"
#include "text/translate.hpp"

namespace text {

std::string listed(std::span<const std::string_view> items)
{
    if (items.empty()) {
        return {};
    }
    std::string head(items.front());
    for (std::size_t i = 1; i + 1 < items.size(); ++i) {
        head += ", ";
        head += items[i];
    }
    if (items.size() == 1) {
        return head;
    }
    // TRANSLATORS: the last two items of a list: "pal, ntsc or instant".
    return format(tr("%s or %s"), {head, items.back()});
}

}  // namespace text
