/*
 * Turns the -o pattern and the options around it into a CapturePlan, or into the one-line reason
 * there can be none. plan_capture splits the text at its last slash, parses folder and file name
 * separately with parse_output_pattern, then settles the format and checks it against the pixel
 * options. expand writes a frame's file name, and number_of reads one back and confirms it through
 * expand, so both agree on which names belong to the pattern.
 */
#include "app/capture_plan.hpp"

#include <cctype>
#include <charconv>
#include <climits>
#include <cstdio>

namespace app {
namespace {

// More digits than a long has helps nobody.
constexpr int kMaxWidth = 19;

}  // namespace

base::Result<OutputPattern> parse_output_pattern(std::string_view text)
{
    OutputPattern pattern;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Text goes to `before` until the number is met, then to `after`: "img%03d.png" gives
        // "img", width 3 and ".png".
        std::string& out = pattern.numbered ? pattern.after : pattern.before;
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        int width = 0;
        // The bound on the width ends the loop once 19 is passed, so a long run of digits cannot
        // overflow the int.
        while (j < text.size() && text[j] >= '0' && text[j] <= '9' && width <= kMaxWidth) {
            width = width * 10 + (text[j] - '0');
            ++j;
        }
        if (j >= text.size() || text[j] != 'd') {
            return base::Failure{"in the pattern, % is followed by d, 0Nd or % (as in img%03d.png)"};
        }
        if (width > kMaxWidth) {
            return base::Failure{"in the pattern, the width of %d is at most " + std::to_string(kMaxWidth)};
        }
        if (pattern.numbered) {
            return base::Failure{"the pattern holds %d twice: one number per file"};
        }
        pattern.numbered = true;
        pattern.width = width;
        // This leaves i on the 'd'; the loop's own ++i steps past it.
        i = j;
    }
    return pattern;
}

std::string expand(const OutputPattern& pattern, long number)
{
    if (!pattern.numbered) {
        return pattern.before;
    }
    char digits[32];
    // The width is a minimum: with width 3, 7 gives "007" and 1000 stays "1000".
    std::snprintf(digits, sizeof digits, "%0*ld", pattern.width, number);
    return pattern.before + digits + pattern.after;
}

std::optional<long> CapturePlan::number_of(std::string_view entry) const
{
    if (!name.numbered) {
        // A pattern without a number names a single file, which counts as number 0.
        return entry == name.before ? std::optional<long>(0) : std::nullopt;
    }
    // The entry must be longer than both texts together, so that they cannot overlap in it and
    // digits.front() below has a character to read.
    if (entry.size() <= name.before.size() + name.after.size() || !entry.starts_with(name.before) ||
        !entry.ends_with(name.after)) {
        return std::nullopt;
    }
    std::string_view digits = entry.substr(name.before.size(), entry.size() - name.before.size() - name.after.size());
    if (std::isdigit(static_cast<unsigned char>(digits.front())) == 0) {
        return std::nullopt;  // the numbers are never negative
    }
    long number = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // Writing the number out again refuses other spellings: under "img%03d.png", "img2.png" reads
    // as 2 but expands to "img002.png".
    if (ec != std::errc() || end != digits.data() + digits.size() || expand(name, number) != entry) {
        return std::nullopt;
    }
    return number;
}

base::Result<CapturePlan> plan_capture(const Options& options)
{
    CapturePlan plan;
    // A missing -o is read as an empty one and ends at the "needs a file name" failure below.
    const std::string& output = options.output.value_or("");
    if (output == "-") {
        plan.to_stdout = true;
        if (options.count != 1) {
            return base::Failure{"-o - writes one frame to standard output: -n must be 1"};
        }
        if (!options.format) {
            return base::Failure{"-o - needs --format=" + format::format_names()};
        }
        plan.format = *options.format;
        if (base::Result<void> fits = check_pixels_format(options, plan.format); !fits) {
            return fits.error();
        }
        return plan;
    }
    const std::size_t slash = output.rfind('/');
    const std::string base = slash == std::string::npos ? output : output.substr(slash + 1);
    if (slash != std::string::npos) {
        // The folder is read as image2 reads the whole pattern: "100%%/" is the folder "100%".
        base::Result<OutputPattern> folder = parse_output_pattern(output.substr(0, slash + 1));
        if (!folder) {
            return folder.error();
        }
        if (folder->numbered) {
            return base::Failure{"the pattern's %d goes in the file name, not in a folder (folders are never created)"};
        }
        plan.shown_folder = std::move(folder->before);
        // The trailing slash is dropped, "shots/" to "shots", except for the root, which would be
        // left empty.
        plan.folder = plan.shown_folder.size() == 1 ? "/" : plan.shown_folder.substr(0, plan.shown_folder.size() - 1);
    } else {
        plan.folder = ".";
    }
    base::Result<OutputPattern> name = parse_output_pattern(base);
    if (!name) {
        return name.error();
    }
    if (name->before.empty() && name->after.empty() && !name->numbered) {
        return base::Failure{"-o needs a file name after the folder"};
    }
    if (!name->numbered && options.count > 1) {
        return base::Failure{"-n " + std::to_string(options.count) + " needs %d in the pattern (as in img%03d.png)"};
    }
    // The last number is start_number + count - 1; comparing by subtraction avoids forming a sum
    // past LONG_MAX.
    if (options.count - 1 > LONG_MAX - options.start_number) {
        return base::Failure{"--start-number and -n go past the largest number"};
    }
    plan.name = std::move(*name);
    // The format is looked up on the first file's expanded name, not on the raw pattern.
    const std::optional<format::PictureFormat> named = format::format_of_file(expand(plan.name, options.start_number));
    // A PNG under a .tif name is a file every tool misreads: the two must agree.
    if (options.format && named && *named != *options.format) {
        return base::Failure{"'" + base + "' names a " + format::name_of(*named) +
                             " file, but --format=" + format::name_of(*options.format) + ": end it in " +
                             format::extension_names(*options.format) + ", or leave --format out"};
    }
    const std::optional<format::PictureFormat> format = options.format ? options.format : named;
    if (!format) {
        return base::Failure{"the format is not known from '" + base + "': end it in " + format::extension_names() +
                             ", or give --format"};
    }
    plan.format = *format;
    if (base::Result<void> fits = check_pixels_format(options, plan.format); !fits) {
        return fits.error();
    }
    return plan;
}

// Runs the whole planning and keeps just the failure text, so this check accepts the same options
// as plan_capture.
std::string check_capture_options(const Options& options)
{
    base::Result<CapturePlan> plan = plan_capture(options);
    return plan ? std::string() : plan.error().reason;
}

}  // namespace app
