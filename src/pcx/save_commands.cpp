#include "pcx/save_commands.hpp"

#include <optional>

#include "card/card_messages.hpp"
#include "machine/vga/cp437.hpp"
#include "pcx/sauvegarde.hpp"
#include "ui/main_screen.hpp"
#include "ui/screen_layout.hpp"

namespace pcx {
namespace {

// The file name is the operator's text, already in code page 437; the reason is ours. A
// series also says how many images it saved before the one that failed.
void show_failure(console::Console& con, const SaveResult& result, std::optional<int> saved = std::nullopt)
{
    std::string reason = machine::cp437::from_utf8(result.reason);
    std::string_view name(result.fichier);
    if (saved) {
        ui::padded_message(con, "Erreur d'enregistrement de %s : %s ; %d images enregistrées.",
                           {name, std::string_view(reason), *saved});
    } else {
        ui::padded_message(con, "Erreur d'enregistrement de %s : %s", {name, std::string_view(reason)});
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
    SaveResult result = sauvegarde(c.state, c.drives, c.frame.low(), c.frame.hi());
    if (!result.ok) {
        ui::blank_input_line(c.con);
        show_failure(c.con, result);
        return;
    }
    c.status.file_written(c.drives.resolve(result.fichier).host_path);
    completion(c.con, "Enregistrement de l'image dans %s terminée.", {std::string_view(c.state.the_path)});
}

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
    std::string last_file;  // the DOS name that the status line shows once the series is over
    auto report_end = [&] { c.status.series_ended(last_file.empty() ? "" : c.drives.resolve(last_file).host_path); };
    c.status.series_progress(0, c.state.nb_bcle);
    // No preview, nothing printed and no key tested between images: the series runs
    // through, unless the card stops answering or a file cannot be written.
    for (int boucle = 1; boucle <= c.state.nb_bcle; ++boucle) {
        const int saved = boucle - 1;
        if (!card::lecture_sram(card, c.state, c.frame.low(), c.frame.hi())) {
            ui::blank_input_line(c.con);
            ui::padded_message(c.con, std::string(card::kNoAnswer) + " %d images enregistrées.",
                               {static_cast<int>(c.state.ctrl_port), saved});
            report_end();
            return;
        }
        SaveResult result = sauvegarde(c.state, c.drives, c.frame.low(), c.frame.hi());
        if (!result.ok) {
            ui::blank_input_line(c.con);
            show_failure(c.con, result, saved);
            report_end();
            return;
        }
        last_file = result.fichier;
        c.status.series_progress(boucle, c.state.nb_bcle);
    }
    report_end();
    completion(c.con, "Enregistrement de %d images dans %s terminée.",
               {static_cast<int>(c.state.nb_bcle), std::string_view(c.state.the_path)});
}

}  // namespace pcx
