#include "app/source_setup.hpp"

#include "app/source_kinds.hpp"

namespace app {

base::Result<std::unique_ptr<machine::VideoSource>> open_source(const std::string& source, machine::VideoTiming timing,
                                                                const machine::Clock& clock,
                                                                const CameraRequest& camera, const std::string& ca_file)
{
    auto refused = [](const base::Failure& why) {
        return base::Failure{"cannot use the source " + why.reason, why.code};
    };
    base::Result<const SourceKind*> kind = source_kind_of(source);
    if (!kind) {
        return refused(kind.error());
    }
    SourceRequest request{source, {}, timing, clock, camera, ca_file};
    if ((*kind)->settings != nullptr) {
        // A prefix ends where the settings' head begins (v4l2:DEVICE); a kind's name is
        // followed by ':' or ',' (genicam:ID, genicam,Feature=Value).
        const std::string_view text = (*kind)->text;
        const std::string_view after = std::string_view(source).substr(text.size());
        const std::string rest =
            (*kind)->match == SourceKind::Match::prefix ? ":" + std::string(after) : std::string(after);
        base::Result<KindSettings> settings = parse_settings(rest, *(*kind)->settings);
        if (!settings) {
            return refused({source + ": " + settings.error().reason});
        }
        request.settings = std::move(*settings);
    }
    base::Result<std::unique_ptr<machine::VideoSource>> opened = (*kind)->open(request);
    if (!opened) {
        return refused(opened.error());
    }
    return opened;
}

}  // namespace app
