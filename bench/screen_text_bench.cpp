// What the operator's language costs the screens: the main screen and a caption drawn with
// the French source texts (no catalogue read) and with the build's English catalogue, whose
// every text is looked up and held to its source's shape and place.
#include <benchmark/benchmark.h>
#include <clocale>
#include <cstdlib>
#include <string>

#include "console/console.hpp"
#include "host/caption/caption_text.hpp"
#include "machine/keyboard.hpp"
#include "machine/vga/display.hpp"
#include "machine/vga/vga.hpp"
#include "settings/run_state.hpp"
#include "text/catalogue.hpp"
#include "ui/main_screen.hpp"

namespace {

// 0: the C locale, which reads no catalogue; 1: English, from the catalogues beside the
// benchmark's build (build/share/locale).
void use_language(const benchmark::State& state)
{
    if (state.range(0) == 0) {
        std::setlocale(LC_MESSAGES, "C");
        return;
    }
    ::setenv("LANGUAGE", "en", 1);
    ::setenv("LC_ALL", "C.UTF-8", 1);
    text::use_catalogues(text::catalogues_beside_program());
}

void BM_MainScreen(benchmark::State& state)
{
    use_language(state);
    machine::Vga vga;
    machine::ScriptedKeyboard keyboard;
    machine::NullDisplay display;
    console::Console con(vga, keyboard, display);
    const settings::RunState run;
    for (auto _ : state) {
        ui::menu(con, run);
        benchmark::DoNotOptimize(vga.text().at(5, 4));
    }
    // The menu's first item, as drawn, says which language was measured.
    std::string item;
    for (int x = 5; x < 20; ++x) {
        item += static_cast<char>(vga.text().at(x, 4));
    }
    state.SetLabel(item);
}
BENCHMARK(BM_MainScreen)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_SeriesCaption(benchmark::State& state)
{
    use_language(state);
    using namespace std::chrono_literals;
    const host::caption::CaptionFacts facts{host::caption::card_text(true, 0x300, "PAL 25 images/s"),
                                            {},
                                            host::caption::SeriesProgress{12, 999, 125s},
                                            "/srv/capture/abc012.pcx"};
    for (auto _ : state) {
        benchmark::DoNotOptimize(host::caption::caption_text(facts, 120));
    }
}
BENCHMARK(BM_SeriesCaption)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
