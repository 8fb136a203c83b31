#include "pcx/save_commands.hpp"

#include <optional>

#include "card/card_messages.hpp"
#include "machine/stop.hpp"
#include "machine/vga/cp437.hpp"
#include "pcx/frame_file.hpp"
#include "pcx/sauvegarde.hpp"
#include "pcx/series_writer.hpp"
#include "ui/main_screen.hpp"
#include "ui/message_line.hpp"
#include "ui/screen_layout.hpp"

namespace pcx {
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

// The series' files, written by a thread of their own while the next frame is read out
// and encoded: at most one file is in hand, so a failure is known before the next file is
// handed over, and at most one more frame has been read by then.
class SeriesSaves {
public:
    explicit SeriesSaves(const machine::DriveMap& drives) : writer_(drives) {}

    // Waits for the file in hand; false when it failed (the failure is kept).
    bool settle()
    {
        if (!writer_.busy()) {
            return failure_.fichier.empty();
        }
        SaveResult done = writer_.collect();
        if (!done.ok) {
            failure_ = std::move(done);
            return false;
        }
        ++saved_;
        last_ = std::move(done);
        return true;
    }

    // Names the next file and hands the encoded frame over; false when it cannot be named.
    bool save(settings::RunState& state, std::span<const std::uint8_t> bytes, format::PictureFormat format)
    {
        machine::check_stop();  // a stop signal starts no new file
        SaveResult named = name_next_file(state, format::extension_of(format));
        if (named.reason.empty() && bytes.empty()) {
            named.reason = kNotEncoded;
        }
        if (!named.reason.empty()) {
            failure_ = std::move(named);
            return false;
        }
        writer_.hand_over(std::move(named), bytes);
        return true;
    }

    // The names given are made durable: the folder is flushed before any of them is
    // reported saved. False when that failed (the failure is kept).
    bool flush()
    {
        if (saved_ == 0) {
            return true;
        }
        flush_folder(last_);
        if (!last_.ok) {
            if (failure_.fichier.empty()) {  // an earlier failure is the one to report
                failure_ = last_;
            }
            return false;
        }
        return true;
    }

    int saved() const { return saved_; }
    const SaveResult& last() const { return last_; }
    const SaveResult& failure() const { return failure_; }

private:
    SeriesWriter writer_;
    int saved_ = 0;
    SaveResult last_;     // the last file saved, whose folder is flushed at the end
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
    // Two files' buffers in turn: one encoded while the writer still has the other.
    FrameFile encoded[2] = {FrameFile(c.format), FrameFile(c.format)};
    int next = 0;
    SeriesSaves saves(c.drives);
    bool card_answered = true;
    int reported = 0;  // files written as far as the caption knows
    c.report.series_progress(0, c.state.nb_bcle, {});
    for (int boucle = 1; boucle <= c.state.nb_bcle; ++boucle) {
        if (!card::lecture_sram(card, c.state, c.frame.low(), c.frame.hi())) {
            card_answered = false;
            break;
        }
        std::string error;
        std::span<const std::uint8_t> bytes = encoded[next].encode(c.frame.low(), c.frame.hi(), error);
        if (!saves.settle() || !saves.save(c.state, bytes, c.format)) {
            break;
        }
        if (saves.saved() != reported) {
            reported = saves.saved();
            c.report.series_progress(reported, c.state.nb_bcle, host_path_of(saves.last()));
        }
        next ^= 1;
    }
    // The files already saved are flushed into their folder even when a later one failed:
    // the message counts them as saved.
    const bool settled = saves.settle();
    const bool flushed = saves.flush();
    bool all_saved = settled && flushed;
    c.report.series_ended(host_path_of(saves.last()));
    if (!all_saved) {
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

}  // namespace pcx
