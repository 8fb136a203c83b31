#include "saving/save_commands.hpp"

#include <optional>

#include "card/card_messages.hpp"
#include "machine/stop.hpp"
#include "machine/vga/cp437.hpp"
#include "saving/sauvegarde.hpp"
#include "saving/series_writer.hpp"
#include "ui/main_screen.hpp"
#include "ui/message_line.hpp"
#include "ui/screen_layout.hpp"

namespace saving {
namespace {

// The file name is the operator's text, already in code page 437; the reason is ours. A
// series also says how many images it saved before the one that failed. The name gives
// way in the middle when the message would not fit the line.
void show_failure(console::Console& con, const SaveResult& result, std::optional<int> saved = std::nullopt)
{
    std::string reason = machine::cp437::from_utf8(result.reason);
    std::string_view name(result.fichier);
    ui::blank_input_line(con);
    if (saved) {
        ui::line_message(con, "%s : %s ; %d images enregistrées.", {name, std::string_view(reason), *saved}, 0);
    } else {
        ui::line_message(con, "Erreur d'écriture de %s : %s", {name, std::string_view(reason)}, 0);
    }
}

// Where a saved file is on the host, for the caption; empty for none.
std::string host_path_of(const SaveResult& saved)
{
    return saved.ok ? saved.host_path : std::string();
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
    SaveResult result = sauvegarde(c.state, c.drives, c.frame.low(), c.frame.hi(), c.format);
    if (!result.ok) {
        show_failure(c.con, result);
        return;
    }
    c.report.file_written(host_path_of(result));
    completion(c.con, "Enregistrement de l'image dans %s terminée.", {std::string_view(c.state.the_path)});
}

namespace {

// The series' files, encoded and written while the next frames are read out: several are
// in hand at once, and a failure stops the series as soon as it is known.
class SeriesSaves {
public:
    SeriesSaves(const machine::DriveMap& drives, format::PictureFormat format)
        : writer_(drives, format), format_(format)
    {
    }

    // Names the next file and hands the frame over; false when the series stops.
    bool save(settings::RunState& state, const frame::Frame& frame)
    {
        machine::check_stop();  // a stop signal starts no new file
        SaveResult named = name_next_file(state, format::extension_of(format_));
        if (!named.reason.empty()) {
            refused_ = std::move(named);
            return false;
        }
        return writer_.hand_over(std::move(named), frame.low(), frame.hi());
    }

    // Saves the files in hand in order and makes their names durable: the folder is
    // flushed before any of them is reported saved. False when a file failed.
    bool finish()
    {
        bool ok = writer_.finish();
        if (!ok) {
            failure_ = writer_.failure();
        } else if (!refused_.fichier.empty()) {
            failure_ = refused_;
            ok = false;
        }
        return ok;
    }

    int saved() { return writer_.saved(); }
    const SaveResult& last() const { return writer_.last(); }
    const SaveResult& failure() const { return failure_; }

private:
    SeriesWriter writer_;
    format::PictureFormat format_;
    SaveResult refused_;  // a name that could not be given
    SaveResult failure_;  // the first file that failed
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
    // through, unless the card stops answering or a file cannot be written.
    SeriesSaves saves(c.drives, c.format);
    bool card_answered = true;
    int reported = 0;  // files written as far as the caption knows
    c.report.series_progress(0, c.state.nb_bcle, {});
    for (int boucle = 1; boucle <= c.state.nb_bcle; ++boucle) {
        if (!card::lecture_sram(card, c.state, c.frame.low(), c.frame.hi())) {
            card_answered = false;
            break;
        }
        if (!saves.save(c.state, c.frame)) {
            break;
        }
        if (saves.saved() != reported) {
            reported = saves.saved();
            c.report.series_progress(reported, c.state.nb_bcle, host_path_of(saves.last()));
        }
    }
    // The files already saved are flushed into their folder even when a later one failed:
    // the message counts them as saved.
    const bool all_saved = saves.finish();
    c.report.series_ended(host_path_of(saves.last()));
    if (!all_saved) {
        // The series ended at the file that failed; those after it were never saved.
        c.state.compteur = static_cast<std::int16_t>(saves.saved() + 1);
        show_failure(c.con, saves.failure(), saves.saved());
        return;
    }
    if (!card_answered) {
        ui::blank_input_line(c.con);
        ui::line_message(c.con, "Pas de réponse de la carte au port %d ; %d images enregistrées.",
                         {static_cast<int>(c.state.ctrl_port), saves.saved()});
        return;
    }
    completion(c.con, "Enregistrement de %d images dans %s terminée.",
               {static_cast<int>(c.state.nb_bcle), std::string_view(c.state.the_path)});
}

}  // namespace saving
