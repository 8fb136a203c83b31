#include "saving/save_commands.hpp"

#include <optional>

#include "card/card_messages.hpp"
#include "machine/files/dos_name_match.hpp"
#include "machine/stop.hpp"
#include "machine/vga/cp437.hpp"
#include "saving/capture_loop.hpp"
#include "saving/dos_target.hpp"
#include "saving/sauvegarde.hpp"
#include "saving/series_writer.hpp"
#include "ui/main_screen.hpp"
#include "ui/message_line.hpp"
#include "ui/screen_layout.hpp"
#include "ui/screen_text.hpp"

namespace saving {
namespace {

// The file name is the operator's text, already in code page 437; the reason is ours. A
// series also says how many images it saved before the one that failed. The name gives
// way in the middle when the message would not fit the line.
void show_failure(console::Console& con, std::string_view name, const std::string& reason,
                  std::optional<long> saved = std::nullopt)
{
    std::string shown_reason = machine::cp437::from_utf8(reason);
    ui::blank_input_line(con);
    if (saved) {
        ui::line_message(con, "%s : %s ; %d images enregistrées.",
                         {name, std::string_view(shown_reason), static_cast<int>(*saved)}, 0);
    } else {
        ui::line_message(con, "Erreur d'écriture de %s : %s", {name, std::string_view(shown_reason)}, 0);
    }
}

void completion(console::Console& con, std::string_view text, std::initializer_list<console::Arg> args)
{
    ui::blank_input_line(con);
    ui::message(con, ui::kMessageLine, text, args);
    con.print_blanks(3, 6);
    con.print_blanks(5);
}

}  // namespace

void save_one_command(SaveContext c)
{
    ui::nom_fichier(c.con, c.state);
    c.state.compteur = 0;
    // The source's own picture of the frame last read, which is the one U saves.
    base::Result<frame::NativeRef> native =
        c.native != nullptr ? c.native->last_read() : base::Result<frame::NativeRef>(frame::NativeRef{});
    if (!native) {
        show_failure(c.con, nom_de_fichier(c.state, c.state.compteur + 1, format::extension_of(c.format)),
                     native.error().reason);
        return;
    }
    SaveResult result = sauvegarde(c.state, c.drives, c.frame.low(), c.frame.hi(), c.format, native->get());
    if (!result.ok) {
        show_failure(c.con, result.fichier, result.reason);
        return;
    }
    c.report.file_written(result.host_path);
    completion(c.con, "Enregistrement de l'image dans %s terminée.", {std::string_view(c.state.the_path)});
}

namespace {

// Why a file of the series failed, in the operator's language as the screens show it.
std::string reason_of(const SinkFailure& failure)
{
    switch (failure.stage) {
    case SinkFailure::Stage::encoding:
        return std::string(ui::screen_text(kNotEncoded));
    case SinkFailure::Stage::writing:
        return reason_for_save(failure.why.code, failure.target.folder, failure.target.name);
    case SinkFailure::Stage::folder:
        return reason_for(failure.why.code);
    case SinkFailure::Stage::naming:
    case SinkFailure::Stage::none:
        break;
    }
    return failure.why.reason;
}

// The caption hears of each file as it is saved; nothing is printed and no key tested.
class SeriesProgress final : public CaptureWatcher {
public:
    SeriesProgress(machine::WorkReport& report, const SeriesWriter& writer, int total)
        : report_(report), writer_(writer), total_(total)
    {
    }
    bool progressed(long saved) override
    {
        if (saved != reported_) {
            reported_ = saved;
            report_.series_progress(static_cast<int>(saved), total_, writer_.last_host_path());
        }
        return true;
    }

private:
    machine::WorkReport& report_;
    const SeriesWriter& writer_;
    int total_;
    long reported_ = 0;
};

}  // namespace

void acquire_series_command(SaveContext c, card::CardLink card)
{
    c.state.compteur = 0;
    ui::message(c.con, ui::kMessageLine, "Entrer le nombre d'images a enregistrer (défault=10 - max=999) :");
    c.con.print_blanks(2);
    c.con.gotoxy(ui::kInputLine.x, ui::kInputLine.y);
    std::int64_t count = 0;
    int read = c.con.scan_int(3, count);
    if (read == console::kNotConverted) {
        ui::annulee(c.con, c.state);
        return;
    }
    if (read == console::kConverted) {
        c.state.nb_bcle = console::low16(count);
    }
    ui::nom_fichier(c.con, c.state);
    ui::blank_input_line(c.con);
    ui::message(c.con, ui::kMessageLine, "Enregistrement de %d images dans %s [y/n]?",
                {static_cast<int>(c.state.nb_bcle), std::string_view(c.state.the_path)});
    c.con.print_blanks(24);
    c.state.confirm = ui::read_key_at_input_line(c.con);
    if (c.state.confirm != 'y') {
        ui::annulee(c.con, c.state);
        return;
    }
    c.con.discard_pending_input();
    // No preview, nothing printed and no key tested between images: the series runs
    // through, unless the card stops answering or a file cannot be written. Its files are
    // encoded and written while the next frames are read out.
    machine::FolderListings listings;  // each folder read once for names in another case
    const std::string_view extension = format::extension_of(c.format);
    SeriesWriter writer(c.format, [&](long) {
        SaveResult named = name_next_file(c.state, extension);
        if (!named.reason.empty()) {
            return NamedFile{named.fichier, base::Failure{named.reason}};
        }
        return NamedFile{named.fichier, dos_target(c.drives, named.fichier, &listings)};
    });
    SeriesProgress progress(c.report, writer, c.state.nb_bcle);
    c.report.series_progress(0, c.state.nb_bcle, {});
    const CaptureEnd end = capture({card, c.state, c.frame, c.state.nb_bcle, {}, c.native, c.camera}, writer, progress);
    if (end == CaptureEnd::stop_signal) {
        machine::check_stop();  // the files in hand are named: the stop goes on to main
    }
    // The loop finished the writer: the files saved before one that failed are flushed into
    // their folder too, since the message counts them as saved.
    const bool all_saved = writer.finish();
    c.report.series_ended(writer.last_host_path());
    if (!all_saved) {
        // The series ended at the file that failed; those after it were never saved.
        c.state.compteur = static_cast<std::int16_t>(writer.saved() + 1);
        show_failure(c.con, writer.failure().shown, reason_of(writer.failure()), writer.saved());
        return;
    }
    if (end == CaptureEnd::card_silent) {
        ui::blank_input_line(c.con);
        ui::line_message(c.con, "Pas de réponse de la carte au port %d ; %d images enregistrées.",
                         {static_cast<int>(c.state.ctrl_port), static_cast<int>(writer.saved())});
        return;
    }
    completion(c.con, "Enregistrement de %d images dans %s terminée.",
               {static_cast<int>(c.state.nb_bcle), std::string_view(c.state.the_path)});
}

}  // namespace saving
