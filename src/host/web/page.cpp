#include "host/web/page.hpp"

#include <string>
#include <utility>

#include "host/web/json_text.hpp"
#include "text/translate.hpp"

namespace host::web {

namespace {

// The page as it is sent, but for its words: the script puts each where it goes. Frozen,
// the picture is the lossless PNG of the frame G holds rather than the stream's JPEG.
constexpr std::string_view kPage = R"html(<!DOCTYPE html>
<html>
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title></title>
<style>
  body { margin: 0; font: 15px/1.4 sans-serif; background: #1b1b1b; color: #e8e8e8; }
  main { max-width: 1024px; margin: 0 auto; padding: 12px; }
  h1 { font-size: 18px; font-weight: normal; margin: 0 0 8px; }
  #picture { display: block; width: 100%; aspect-ratio: 4 / 3; background: #000; image-rendering: auto; }
  dl { display: grid; grid-template-columns: max-content 1fr; gap: 2px 16px; margin: 12px 0 0; }
  dt { color: #9a9a9a; }
  dd { margin: 0; overflow-wrap: anywhere; }
  #signal.frozen { color: #7fc4ff; }
  #signal.none, #signal.lost { color: #ff8a7a; }
</style>
</head>
<body>
<main>
<h1 id="title"></h1>
<img id="picture" width="512" height="256">
<dl>
  <dt data-for="signal"></dt><dd id="signal">…</dd>
  <dt data-for="command"></dt><dd id="command">—</dd>
  <dt data-for="fps"></dt><dd id="fps">—</dd>
  <dt data-for="series"></dt><dd id="series">—</dd>
  <dt data-for="last-file"></dt><dd id="last-file">—</dd>
  <dt data-for="source"></dt><dd id="source">…</dd>
  <dt data-for="card"></dt><dd id="card">…</dd>
</dl>
</main>
<script>
"use strict";
const token = new URLSearchParams(location.search).get("token");
const withToken = (path, more) => {
  const query = new URLSearchParams(more || {});
  if (token) query.set("token", token);
  const text = query.toString();
  return text ? path + "?" + text : path;
};
const words = @WORDS@;
// A text's %d and %s filled in order, %% as %.
const fill = (format, values) => {
  let next = 0;
  return format.replace(/%[ds%]/g, (found) => (found === "%%" ? "%" : String(values[next++])));
};
document.documentElement.lang = words.lang;
document.title = words.title;
document.getElementById("title").textContent = words.title;
const picture = document.getElementById("picture");
picture.alt = words.picture;
for (const term of document.querySelectorAll("dt[data-for]")) term.textContent = words.labels[term.dataset.for];
const show = (id, text) => { document.getElementById(id).textContent = text; };
const rate = (value) => {
  const tenths = Math.round(value * 10);
  return fill(words.rate, [Math.floor(tenths / 10), tenths % 10]);
};
let showing = "";   // "stream", or "frozen" with the freeze it shows
let freezes = 0;

function showPicture(signal) {
  if (signal === "frozen") {
    if (showing !== "frozen") {
      freezes += 1;
      showing = "frozen";
      picture.src = withToken("/snapshot.png", { freeze: freezes });
    }
  } else if (showing !== "stream") {
    showing = "stream";
    picture.src = withToken("/stream.mjpg");
  }
}

picture.addEventListener("error", () => {
  // A stream cut (the server restarted, the network went): tried again shortly.
  if (showing === "stream") setTimeout(() => { showing = ""; }, 1000);
});

async function update() {
  try {
    const answer = await fetch(withToken("/state.json"), { cache: "no-store" });
    if (!answer.ok) throw new Error(answer.status);
    const state = await answer.json();
    const signal = document.getElementById("signal");
    signal.textContent = words.signals[state.signal] || state.signal;
    signal.className = state.signal;
    show("command", state.command ? (words.commands[state.command] || state.command) : "—");
    show("fps", state.frames_per_second === null ? "—" : rate(state.frames_per_second));
    const series = state.series;
    show("series", series === null ? "—"
         : series.seconds_left === null ? fill(words.series, [series.saved, series.total])
         : fill(words.series_left, [series.saved, series.total, series.seconds_left + " s"]));
    show("last-file", state.last_file === null ? "—" : state.last_file);
    show("source", state.source);
    show("card", state.card);
    showPicture(state.signal);
    document.body.dataset.updates = Number(document.body.dataset.updates || 0) + 1;
  } catch (error) {
    const signal = document.getElementById("signal");
    signal.textContent = words.lost;
    signal.className = "lost";
  }
  setTimeout(update, 250);
}
update();
</script>
</body>
</html>
)html";

// A text of the page in the operator's language, as a JSON string that cannot end the
// script it stands in, whatever a catalogue holds.
std::string word(std::string_view source)
{
    std::string quoted = json_string(text::tr(source));
    for (std::size_t at = quoted.find('<'); at != std::string::npos; at = quoted.find('<', at)) {
        quoted.replace(at, 1, "\\u003c");
    }
    return quoted;
}

// {"NAME": WORD, ...}: texts of the page under the names its script knows them by.
std::string object(std::initializer_list<std::pair<std::string_view, const char*>> entries)
{
    std::string out;
    for (const auto& [name, source] : entries) {
        out += (out.empty() ? "{" : ",") + json_string(name) + ":" + word(source);
    }
    return out + "}";
}

// Every word of the page, as the object its script reads.
std::string words()
{
    const std::string labels = object({{"signal", text::N_("Signal")},
                                       {"command", text::N_("Commande")},
                                       {"fps", text::N_("Images/s")},
                                       {"series", text::N_("Série")},
                                       {"last-file", text::N_("Dernier fichier")},
                                       {"source", text::N_("Source")},
                                       {"card", text::N_("Carte")}});
    const std::string commands = object({{"A", text::N_("A — enregistrement d'une série")},
                                         {"B", text::N_("B — visualisation continue")},
                                         {"C", text::N_("C — configuration")},
                                         {"G", text::N_("G — gel")},
                                         {"M", text::N_("M — visualisation d'une image")},
                                         {"Q", text::N_("Q — quitter")},
                                         {"U", text::N_("U — enregistrement de l'image")}});
    const std::string signals = object({{"live", text::N_("en direct")},
                                        {"frozen", text::N_("figée (G)")},
                                        {"none", text::N_("pas de réponse de la carte")},
                                        {"waiting", text::N_("en attente de la première image")}});
    // TRANSLATORS: the page's language, as HTML names it.
    const std::string head = object({{"lang", text::N_("fr")},
                                     {"title", text::N_("framegrab — image en direct")},
                                     {"picture", text::N_("l'image de la carte")},
                                     {"rate", text::N_("%d,%d images/s")},
                                     {"series", text::N_("image %d / %d")},
                                     {"series_left", text::N_("image %d / %d, reste %s")},
                                     {"lost", text::N_("connexion perdue")}});
    return head.substr(0, head.size() - 1) + ",\"labels\":" + labels + ",\"commands\":" + commands +
           ",\"signals\":" + signals + "}";
}

}  // namespace

std::string page_in_language()
{
    // The token a page was opened with (?token=...) goes with each request it makes; a
    // browser that was asked for a password sends it again by itself.
    std::string out(kPage);
    const std::string_view slot = "@WORDS@";
    out.replace(out.find(slot), slot.size(), words());
    return out;
}

std::string_view index_page()
{
    static const std::string page = page_in_language();  // the run keeps its language
    return page;
}

}  // namespace host::web
