/*
 * Turns the text of a source into an open video source. The text is first matched to a row of the
 * source table and its settings are parsed; that row's open function then gets them in one request
 * with the timing, clock and camera. A failure at any step comes back as one translated line.
 */
#include "app/source_setup.hpp"

#include "text/format.hpp"
#include "text/translate.hpp"

namespace app {
namespace {

// Only the reason is reworded; the errno behind it is kept.
base::Failure refused(const base::Failure& why)
{
    return {text::format(text::tr("cannot use the source %s"), {why.reason}), why.code};
}

}  // namespace

base::Result<NamedSource> read_source(const std::string& source)
{
    base::Result<const SourceKind*> kind = source_kind_of(source);
    if (!kind) {
        return refused(kind.error());
    }
    NamedSource named{*kind, {}};
    if ((*kind)->settings != nullptr) {
        // A prefix ends where the settings' head begins (v4l2:DEVICE); a kind's name is
        // followed by ':' or ',' (genicam:ID, genicam,Feature=Value).
        const std::string_view text = (*kind)->text;
        // With a prefix row "v4l2:", "v4l2:/dev/video0" leaves "/dev/video0" and gets its ':'
        // back; "genicam,Feature=Value" leaves ",Feature=Value" as it is. Both then start with a
        // separator.
        const std::string_view after = std::string_view(source).substr(text.size());
        const std::string rest =
            (*kind)->match == SourceKind::Match::prefix ? ":" + std::string(after) : std::string(after);
        base::Result<KindSettings> settings = parse_settings(rest, *(*kind)->settings);
        if (!settings) {
            return refused({source + ": " + settings.error().reason});
        }
        named.settings = std::move(*settings);
    }
    return named;
}

base::Result<std::unique_ptr<machine::VideoSource>> open_source(const std::string& source, machine::VideoTiming timing,
                                                                const machine::Clock& clock,
                                                                const CameraRequest& camera, const std::string& ca_file,
                                                                std::optional<frame::NativeWanted> native,
                                                                const std::function<void(const std::string&)>& notice)
{
    base::Result<NamedSource> named = read_source(source);
    if (!named) {
        // Returned as it is: read_source has already put the prefix on it.
        return named.error();
    }
    SourceRequest request{source, std::move(named->settings), timing, clock, camera, ca_file, native, notice};
    base::Result<std::unique_ptr<machine::VideoSource>> opened = named->kind->open(request);
    if (!opened) {
        return refused(opened.error());
    }
    return opened;
}

}  // namespace app
