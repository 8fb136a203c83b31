/*
 * Lists a V4L2 device's controls and writes `NAME=VALUE` settings to them, over the ioctl wrapper
 * of V4l2Device. set_controls drives the writing: it lists the controls once, then for each
 * setting finds the control by name, turns the text into a number or string, writes it, and
 * compares what reads back. The limits, flags and menu entries gathered in that one listing are
 * what values are checked against. Nothing is kept between calls. The system's errno is saved
 * right after a failed request, before any other call can change it.
 */
#include "host/cameras/v4l2_controls.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <linux/videodev2.h>
#include <optional>

namespace host::cameras {
namespace {

using Type = V4l2Control::Type;

// A type the switch does not name, such as the compound ones, becomes `other`, which read_control
// answers with an empty string and set_controls refuses to write.
Type type_of(std::uint32_t type)
{
    switch (type) {
    case V4L2_CTRL_TYPE_INTEGER:
        return Type::integer;
    case V4L2_CTRL_TYPE_INTEGER64:
        return Type::integer64;
    case V4L2_CTRL_TYPE_BOOLEAN:
        return Type::boolean;
    case V4L2_CTRL_TYPE_MENU:
        return Type::menu;
    case V4L2_CTRL_TYPE_INTEGER_MENU:
        return Type::integer_menu;
    case V4L2_CTRL_TYPE_BITMASK:
        return Type::bitmask;
    case V4L2_CTRL_TYPE_BUTTON:
        return Type::button;
    case V4L2_CTRL_TYPE_STRING:
        return Type::string;
    default:
        return Type::other;
    }
}

bool is_menu(const V4l2Control& control)
{
    return control.type == Type::menu || control.type == Type::integer_menu;
}

// Asks the driver for one entry at a time from minimum to maximum. Each entry keeps its own index,
// since gaps make the position in the vector differ from it: when a menu of 0 to 3 has no entry 2,
// the vector holds 0, 1 and 3, and index 3 sits at position 2.
std::vector<std::pair<std::int64_t, std::string>> entries_of(const V4l2Device& device, const V4l2Control& control)
{
    std::vector<std::pair<std::int64_t, std::string>> entries;
    // The request's index is unsigned, so a negative minimum starts at 0 rather than wrapping to a
    // huge index in the cast below.
    for (std::int64_t index = std::max<std::int64_t>(control.minimum, 0); index <= control.maximum; ++index) {
        v4l2_querymenu entry{};
        entry.id = control.id;
        entry.index = static_cast<std::uint32_t>(index);
        if (device.control(VIDIOC_QUERYMENU, &entry) != 0) {
            continue;  // a gap the driver leaves in its menu
        }
        // The kernel's struct keeps the number and the name in the same bytes, so the control's
        // type decides which one may be read.
        if (control.type == Type::integer_menu) {
            entries.emplace_back(index, std::to_string(entry.value));
        } else {
            const auto* name = reinterpret_cast<const char*>(entry.name);
            entries.emplace_back(index, std::string(name, strnlen(name, sizeof entry.name)));
        }
    }
    return entries;
}

// Decimal, or hexadecimal after 0x, with a sign for decimal.
std::optional<std::int64_t> integer_of(std::string_view text)
{
    std::int64_t value = 0;
    int base = 10;
    // The prefix counts only with something after it: a bare "0x" stays decimal, stops at the x
    // and is refused.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    const char* end = text.data() + text.size();
    auto [stop, ec] = std::from_chars(text.data(), end, value, base);
    // The whole text must be used up, so "12ms" is refused rather than read as 12, as are an empty
    // text and a number beyond 64 bits.
    if (text.empty() || ec != std::errc() || stop != end) {
        return std::nullopt;
    }
    return value;
}

bool same_letters(std::string_view a, std::string_view b)
{
    // The sizes are compared first because std::equal takes b's length on trust. The casts are
    // there because std::tolower is undefined for a negative char, which a letter outside ASCII
    // can be.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string range_text(const V4l2Control& control)
{
    // Serves both numbers and string lengths in refusals, for example "0 to 255 in steps of 5"; a
    // step of 0 or 1 adds nothing.
    std::string text = std::to_string(control.minimum) + " to " + std::to_string(control.maximum);
    return control.step > 1 ? text + " in steps of " + std::to_string(control.step) : text;
}

std::string choices_text(const V4l2Control& control)
{
    std::string text;
    for (const auto& [index, name] : control.entries) {
        text += (text.empty() ? "" : ", ") + std::to_string(index) + " (" + name + ")";
    }
    return text;
}

// The number a setting's value stands for, checked against what the driver says of the
// control: the kernel would quietly bring a number outside the range into it.
base::Result<std::int64_t> number_for(const V4l2Control& control, std::string_view text)
{
    // Parsed once for every type; it is empty when the text is no number, and each case below has
    // to allow for that.
    std::optional<std::int64_t> value = integer_of(text);
    switch (control.type) {
    case Type::boolean:
        if (text == "true" || text == "false") {
            return text == "true" ? 1 : 0;
        }
        // An empty optional differs from both 0 and 1, so text that is no number is refused here
        // too, and the dereference below always has a value.
        if (value != 0 && value != 1) {
            return base::Failure{"the control is on (1) or off (0)"};
        }
        return *value;
    case Type::menu:
    case Type::integer_menu: {
        // A menu's entry by its index or its name; an integer menu's by the number it
        // stands for first, as its names are numbers too.
        const auto by_index = [&](const auto& e) { return value && e.first == *value; };
        const auto by_name = [&](const auto& e) { return same_letters(e.second, text); };
        auto entry = std::find_if(control.entries.begin(), control.entries.end(), by_name);
        // For a plain menu a matching index wins over a matching name; for an integer menu the
        // index is tried only when no number matched. With integer entries 0 (1) and 1 (2), the
        // text "1" selects index 0, while in a plain menu it selects index 1.
        if (control.type == Type::menu || entry == control.entries.end()) {
            const auto indexed = std::find_if(control.entries.begin(), control.entries.end(), by_index);
            entry = indexed != control.entries.end() ? indexed : entry;
        }
        if (entry == control.entries.end()) {
            return base::Failure{"the control's choices are " + choices_text(control)};
        }
        return entry->first;
    }
    case Type::bitmask:
        // For a bitmask the driver's maximum is the set of bits that may be used, not a ceiling:
        // with a maximum of 0x0f, 0x11 leaves 0x10 over and is refused, while 0x05 passes.
        if (!value || (*value & ~control.maximum) != 0 || *value < 0) {
            return base::Failure{"the control takes bits within " + std::to_string(control.maximum)};
        }
        return *value;
    case Type::button:
        if (value != 1) {
            return base::Failure{"the control is a button, pressed with =1"};
        }
        return *value;
    default:
        // Steps count from the minimum, not from zero: with a minimum of 3 and a step of 5, 13
        // passes (10 is two steps) and 10 is refused (7 leaves 2). Testing for a step above 1
        // first also keeps a step of 0 out of the remainder.
        if (!value || *value < control.minimum || *value > control.maximum ||
            (control.step > 1 && static_cast<std::uint64_t>(*value - control.minimum) % control.step != 0)) {
            return base::Failure{"the control takes a whole number from " + range_text(control)};
        }
        return *value;
    }
}

// What the driver's flags say now about a refusal, beside its own reason: a setting made
// just before (an automatic mode turned on) may have changed them.
std::string refusal(const V4l2Device& device, const V4l2Control& control, int error)
{
    std::string why = std::string("the driver refuses it: ") + std::strerror(error);
    v4l2_query_ext_ctrl query{};
    query.id = control.id;
    // The flags kept from the listing are used only when the driver does not answer this second
    // query.
    const std::uint32_t flags = device.control(VIDIOC_QUERY_EXT_CTRL, &query) == 0 ? query.flags : control.flags;
    if ((flags & V4L2_CTRL_FLAG_READ_ONLY) != 0) {
        why += " (the control is read-only)";
    } else if ((flags & V4L2_CTRL_FLAG_INACTIVE) != 0) {
        why += " (the control is inactive: another control, such as an automatic mode, decides it now)";
    } else if ((flags & V4L2_CTRL_FLAG_GRABBED) != 0) {
        why += " (the control is busy while the device streams)";
    }
    return why;
}

// Checks the value and hands it to the driver as a list of one control. Compound controls and
// those of type `other` must be turned away before this, as set_controls does, because only a
// single number or a string is filled in here.
base::Result<void> write(const V4l2Device& device, const V4l2Control& control, std::string_view text)
{
    v4l2_ext_control one{};
    one.id = control.id;
    // Declared out here because the request holds a bare pointer into it, which must stay valid
    // until the ioctl returns.
    std::string held;
    if (control.type == Type::string) {
        // A string control's minimum and maximum are lengths in characters, without the closing
        // zero.
        if (static_cast<std::int64_t>(text.size()) < control.minimum ||
            static_cast<std::int64_t>(text.size()) > control.maximum) {
            return base::Failure{"the control takes " + range_text(control) + " characters"};
        }
        held = std::string(text);
        one.string = held.data();
        // The size the driver is given counts the closing zero: a text of 5 characters is passed
        // as 6.
        one.size = static_cast<std::uint32_t>(held.size() + 1);
    } else {
        base::Result<std::int64_t> value = number_for(control, text);
        if (!value) {
            return value.error();
        }
        if (control.type == Type::integer64) {
            one.value64 = *value;
        } else {
            one.value = static_cast<std::int32_t>(*value);
        }
    }
    v4l2_ext_controls list{};
    list.which = V4L2_CTRL_WHICH_CUR_VAL;
    list.count = 1;
    list.controls = &one;
    if (device.control(VIDIOC_S_EXT_CTRLS, &list) != 0) {
        // Saved first, because refusal() makes another request, which may overwrite errno.
        const int error = errno;
        return base::Failure{refusal(device, control, error), error};
    }
    return {};
}

// Whether what reads back is what was written: a menu read back as its index stands for
// the entry's name too.
bool same_value(const V4l2Control& control, std::string_view written, const std::string& read)
{
    if (control.type == Type::string) {
        return written == read;
    }
    // The written text goes through number_for again, so "true" compares as 1 and a menu's name as
    // its index. The text read back goes through integer_of alone: it is an index already, and
    // number_for could take it for one of an integer menu's numbers.
    const base::Result<std::int64_t> asked = number_for(control, written);
    const std::optional<std::int64_t> taken = integer_of(read);
    return asked && taken && *asked == *taken;
}

}  // namespace

// A run of characters that are neither letters nor digits becomes one underscore, written only
// once another letter or digit follows; so none leads or trails. " Gain (dB) " gives gain_db.
std::string control_name(std::string_view label)
{
    std::string name;
    bool gap = false;
    for (const char c : label) {
        if (std::isalnum(static_cast<unsigned char>(c)) == 0) {
            gap = !name.empty();
            continue;
        }
        if (gap) {
            name += '_';
            gap = false;
        }
        name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return name;
}

base::Result<std::vector<V4l2Control>> query_controls(const V4l2Device& device)
{
    std::vector<V4l2Control> controls;
    v4l2_query_ext_ctrl query{};
    // With these flags the driver answers with the first control whose id is above the one given,
    // compound ones included, and puts that control's own id in the query.
    query.id = V4L2_CTRL_FLAG_NEXT_CTRL | V4L2_CTRL_FLAG_NEXT_COMPOUND;
    while (device.control(VIDIOC_QUERY_EXT_CTRL, &query) == 0) {
        if (query.type != V4L2_CTRL_TYPE_CTRL_CLASS && (query.flags & V4L2_CTRL_FLAG_DISABLED) == 0) {
            const std::string label(query.name, strnlen(query.name, sizeof query.name));
            // An array can have a plain element type, such as integer, so its dimensions mark it
            // as compound as well as its type.
            V4l2Control control{query.id,
                                control_name(label),
                                label,
                                type_of(query.type),
                                query.minimum,
                                query.maximum,
                                query.step,
                                query.default_value,
                                query.flags,
                                query.nr_of_dims > 0 || query.type >= V4L2_CTRL_COMPOUND_TYPES,
                                {}};
            if (is_menu(control)) {
                control.entries = entries_of(device, control);
            }
            controls.push_back(std::move(control));
        }
        // The id just returned lacks the flags; without them the next query would return the same
        // control again and the loop would not end.
        query.id |= V4L2_CTRL_FLAG_NEXT_CTRL | V4L2_CTRL_FLAG_NEXT_COMPOUND;
    }
    // EINVAL ends the list; a device without controls may not know the request at all.
    if (errno != EINVAL && errno != ENOTTY) {
        const int error = errno;
        return base::Failure{device.path() + ": cannot list its controls: " + std::strerror(error), error};
    }
    return controls;
}

base::Result<std::string> read_control(const V4l2Device& device, const V4l2Control& control)
{
    // An empty string, not a failure, stands for a control that has no value a setting could show.
    if (control.compound || control.type == Type::button || control.type == Type::other ||
        (control.flags & V4L2_CTRL_FLAG_WRITE_ONLY) != 0) {
        return std::string();
    }
    v4l2_ext_control one{};
    one.id = control.id;
    std::string text;
    if (control.type == Type::string) {
        // Room for the longest string the driver allows and its closing zero; the text is cut at
        // that zero after the read.
        text.resize(static_cast<std::size_t>(std::max<std::int64_t>(control.maximum, 0)) + 1);
        one.string = text.data();
        one.size = static_cast<std::uint32_t>(text.size());
    }
    v4l2_ext_controls list{};
    list.which = V4L2_CTRL_WHICH_CUR_VAL;
    list.count = 1;
    list.controls = &one;
    if (device.control(VIDIOC_G_EXT_CTRLS, &list) != 0) {
        const int error = errno;
        return base::Failure{control.name + ": cannot read it: " + std::strerror(error), error};
    }
    switch (control.type) {
    case Type::string:
        text.resize(strnlen(text.data(), text.size()));
        return text;
    case Type::integer64:
        return std::to_string(one.value64);
    case Type::bitmask: {
        char hex[16];
        // Printed from the unsigned value so that the top bit does not turn it negative:
        // 0x80000000 reads back through integer_of as 2147483648, the number the setting asked
        // for.
        std::snprintf(hex, sizeof hex, "0x%08x", static_cast<std::uint32_t>(one.value));
        return std::string(hex);
    }
    default:
        return std::to_string(one.value);
    }
}

base::Result<void> set_controls(const std::string& path,
                                const std::vector<std::pair<std::string, std::string>>& settings,
                                std::string_view unknown)
{
    if (settings.empty()) {
        return {};
    }
    base::Result<V4l2Device> device = V4l2Device::open(path);
    if (!device) {
        return device.error();
    }
    base::Result<std::vector<V4l2Control>> controls = query_controls(*device);
    if (!controls) {
        return controls.error();
    }
    // The order matters, as one setting can make another control writable, such as turning an
    // automatic mode off before its manual value is set. The first failure ends the loop, and the
    // settings already written stay in force.
    for (const auto& [name, value] : settings) {
        // The name is captured through an initializer because C++17 does not let a lambda capture
        // a structured binding directly. If two controls share a name, the first in the driver's
        // order is taken.
        const auto control = std::find_if(controls->begin(), controls->end(),
                                          [&name = name](const V4l2Control& c) { return c.name == name; });
        if (control == controls->end()) {
            return base::Failure{name + ": " + std::string(unknown)};
        }
        std::string setting = name;
        setting.append("=").append(value);
        if (control->compound || control->type == Type::other) {
            return base::Failure{setting + ": the control holds more than a setting can write"};
        }
        if (base::Result<void> written = write(*device, *control, value); !written) {
            return base::Failure{setting + ": " + written.error().reason, written.error().code};
        }
        if (control->type == Type::button ||
            (control->flags & (V4L2_CTRL_FLAG_WRITE_ONLY | V4L2_CTRL_FLAG_VOLATILE)) != 0) {
            continue;  // nothing to read back, or what reads back is the device's own
        }
        base::Result<std::string> taken = read_control(*device, *control);
        if (!taken) {
            return base::Failure{setting + ": " + taken.error().reason, taken.error().code};
        }
        // A driver may accept a write and still settle on another value without an error; only
        // this comparison shows it.
        if (!same_value(*control, value, *taken)) {
            return base::Failure{setting + ": the device took " + *taken + " instead"};
        }
    }
    return {};
}

}  // namespace host::cameras
