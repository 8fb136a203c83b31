/*
 * Holds the whole live page, markup, style and script, as one string built into the program. Once
 * loaded, the script asks /state.json for the state, fills the list under the picture from the
 * answer, and lets showPicture() point the image at the stream or at a frozen snapshot. The next
 * request is scheduled 250 ms after the last one has been answered or has failed, so requests do
 * not overlap and a lost connection is retried. `showing` remembers which source the image has, so
 * that a poll changes it only when the signal calls for the other one.
 */
#include "host/web/page.hpp"

namespace host::web {

// The view points into a string literal, so it stays valid for the whole run and nobody frees it.
// Ids and JSON fields must agree with the script: a missing element or an omitted `series` throws
// inside update() and shows as a lost connection, so an absent value has to be sent as null.
// `freezes` gives each freeze a URL of its own, freeze=1, then freeze=2, so the browser does not
// show an earlier picture from its cache. After a stream error `showing` is emptied a second
// later, and the next successful poll sets the image's source again.
std::string_view index_page()
{
    // The token a page was opened with (?token=...) goes with each request it makes; a
    // browser that was asked for a password sends it again by itself. Frozen, the picture
    // is the lossless PNG of the frame G holds rather than the stream's JPEG.
    return R"html(<!DOCTYPE html>
<html lang="fr">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>framegrab — image en direct</title>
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
<h1>framegrab — image en direct</h1>
<img id="picture" alt="l'image de la carte" width="512" height="256">
<dl>
  <dt>Signal</dt><dd id="signal">…</dd>
  <dt>Commande</dt><dd id="command">—</dd>
  <dt>Images/s</dt><dd id="fps">—</dd>
  <dt>Série</dt><dd id="series">—</dd>
  <dt>Dernier fichier</dt><dd id="last-file">—</dd>
  <dt>Source</dt><dd id="source">…</dd>
  <dt>Carte</dt><dd id="card">…</dd>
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
const commands = {
  A: "A — enregistrement d'une série", B: "B — visualisation continue", C: "C — configuration",
  G: "G — gel", M: "M — visualisation d'une image", Q: "Q — quitter", U: "U — enregistrement de l'image"
};
const signals = {
  live: "en direct", frozen: "figée (G)", none: "pas de réponse de la carte",
  waiting: "en attente de la première image"
};
const picture = document.getElementById("picture");
const show = (id, text) => { document.getElementById(id).textContent = text; };
const decimal = (value) => value.toFixed(1).replace(".", ",");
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
    signal.textContent = signals[state.signal] || state.signal;
    signal.className = state.signal;
    show("command", state.command ? (commands[state.command] || state.command) : "—");
    show("fps", state.frames_per_second === null ? "—" : decimal(state.frames_per_second) + " images/s");
    const series = state.series;
    show("series", series === null ? "—" : "image " + series.saved + " / " + series.total +
         (series.seconds_left === null ? "" : ", reste " + series.seconds_left + " s"));
    show("last-file", state.last_file === null ? "—" : state.last_file);
    show("source", state.source);
    show("card", state.card);
    showPicture(state.signal);
    document.body.dataset.updates = Number(document.body.dataset.updates || 0) + 1;
  } catch (error) {
    const signal = document.getElementById("signal");
    signal.textContent = "connexion perdue";
    signal.className = "lost";
  }
  setTimeout(update, 250);
}
update();
</script>
</body>
</html>
)html";
}

}  // namespace host::web
