#include "app/web_setup.hpp"

#include "app/caption_setup.hpp"
#include "settings/run_state.hpp"

namespace app {

std::unique_ptr<host::web::WebServer> start_web(const Options& options, const machine::VideoOutput* output,
                                                std::string& error)
{
    error.clear();
    if (!options.serve) {
        return nullptr;
    }
    host::web::ServerSetup setup;
    setup.where = *options.serve;
    if (!options.serve_token.empty()) {
        auto token = host::web::AccessToken::read(options.serve_token);
        if (!token) {
            error = token.error().reason;
            return nullptr;
        }
        setup.token = std::move(*token);
    }
    setup.output = output;
    setup.facts.headless = options.output.has_value();
    setup.facts.source = options.card == CardKind::isa ? "isa" : options.source;
    // The card as it is at the start: the base address the run uses is fixed for a
    // simulated card, and a headless capture never changes it.
    setup.facts.card = card_caption(options, settings::RunState{}, nullptr);
    setup.facts.frames = options.count;
    auto server = host::web::WebServer::start(std::move(setup));
    if (!server) {
        error = server.error().reason;
        return nullptr;
    }
    return std::move(*server);
}

}  // namespace app
