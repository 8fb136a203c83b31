// U and A through a scripted keyboard: prompts, answers, files and messages.
#include <csignal>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "app/main_loop.hpp"
#include "card_rig.hpp"
#include "expected_screens.hpp"
#include "machine/files/durable_series.hpp"
#include "machine/stop.hpp"
#include "ordinary_user.hpp"
#include "pcx/pcx_reader.hpp"
#include "queue_spy.hpp"
#include "saving/save_commands.hpp"
#include "temp_dir.hpp"

namespace {

// Frame n is filled with n + 1, and asking for frame `stop_at` raises SIGTERM's flag.
class CountingFrames final : public machine::VideoSource {
public:
    // The default is the largest 64-bit number, which no test reaches, so a source built without
    // an argument raises no stop.
    explicit CountingFrames(std::uint64_t stop_at = ~0ULL) : stop_at_(stop_at) {}
    void render(std::uint64_t frame, machine::CardPicture out) override
    {
        // Frames count from 0, so the first is filled with 1 and lands in file 001 with level 1.
        // The cast wraps at 256, which keeps levels distinct only for the first 256 frames.
        std::fill(out.begin(), out.end(), static_cast<std::uint8_t>(frame + 1));
        // The stop arrives while the frame is being delivered. With stop_at 2 that is the third
        // frame, the one that would have become file 003.
        if (frame == stop_at_) {
            machine::request_stop(SIGTERM);
        }
    }

private:
    std::uint64_t stop_at_;
};

// A simulated card at base port 768 whose saved files go to a temporary folder. The source decides
// what each frame contains, and fail_after lets a test make the card stop answering.
struct SaveRig : CardRig {
    explicit SaveRig(std::unique_ptr<machine::VideoSource> source = std::make_unique<CountingFrames>(),
                     std::optional<long> fail_after = {})
        : CardRig(machine::VideoTiming::instant(), 768, std::move(source), fail_after)
    {
        // Set in the body rather than passed to CardRig: dir belongs to this class and does not
        // exist yet while the base is being built.
        drives = machine::DriveMap({{'C', dir.str()}});
        state.the_path = "C:/";
    }
    // Runs the main loop from the main screen until the keys run out.
    void run()
    {
        // Running out of scripted keys is the normal way out of the loop. Only that exception is
        // caught; machine::Stopped goes through to the caller, which the stop-signal test relies
        // on.
        try {
            app::main_loop(program);
        } catch (const machine::ScriptEnded&) {
        }
    }
    // The grey level a saved file holds (all its pixels are the same here).
    int level_of(const std::string& name) const
    {
        std::string bytes = dir.read(name);
        pcx::PcxDecoded d = pcx::decode_pcx(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        EXPECT_EQ(d.error, pcx::PcxError::none) << name;
        // Only the first pixel is looked at, which is enough for uniform frames. A file that
        // decodes to no pixels gives -1, a value no grey level can have.
        return d.image.pixels.empty() ? -1 : d.image.pixels[0];
    }
    TempDir dir;
};

TEST(SeriesCommand, TheTypicalRequestSavesThreeNumberedFrames)
{
    SaveRig rig;
    // The keys answer the questions in turn: A starts the command, 3 is the count, abc the prefix,
    // and y confirms without Enter.
    rig.keyboard.type("A3\nabc\ny");
    rig.run();
    EXPECT_EQ(rig.dir.names(), (std::set<std::string>{"abc001.pcx", "abc002.pcx", "abc003.pcx"}));
    EXPECT_EQ(rig.level_of("abc001.pcx"), 1);
    EXPECT_EQ(rig.level_of("abc003.pcx"), 3);
    EXPECT_EQ(message_line(rig), "Enregistrement de 3 images dans C:/ terminée.");
    EXPECT_EQ(rig.text(24), "") << "the input line was blanked";
    EXPECT_EQ(rig.state.nb_bcle, 3);
    EXPECT_EQ(rig.state.compteur, 3);
}

// On a camera, A takes every frame the camera sends from its start: the camera's frames
// are queued for the series, and let go of once it ends.
TEST(SeriesCommand, HasTheCamerasFramesQueuedForItsRun)
{
    SaveRig rig;
    QueueSpy queue;
    rig.program.camera = &queue;
    rig.keyboard.type("A3\nabc\ny");
    rig.run();
    EXPECT_EQ(rig.dir.names().size(), 3U);
    // One start and one stop for three images: the queue is held for the whole series, not
    // switched for each frame.
    EXPECT_EQ(queue.starts, 1);
    EXPECT_EQ(queue.stops, 1);
    EXPECT_FALSE(queue.on);
}

TEST(SeriesCommand, AsksInOrderWithItsTexts)
{
    // Each rig runs out of keys at a later question, so the screen is left showing exactly that
    // prompt with the cursor on the input line.
    SaveRig count;
    count.keyboard.type("a");
    count.run();
    EXPECT_EQ(message_line(count), "Entrer le nombre d'images a enregistrer (défault=10 - max=999) :");
    EXPECT_EQ(count.cursor(), std::make_pair(16, 24));
    SaveRig prefix;
    prefix.keyboard.type("a2\n");
    prefix.run();
    EXPECT_EQ(message_line(prefix), "Entrer les 3 premieres lettres du nom de l'image (ex: IMG):");
    SaveRig confirm;
    confirm.keyboard.type("a2\nxy\n");
    confirm.run();
    EXPECT_EQ(message_line(confirm), "Enregistrement de 2 images dans C:/ [y/n]?");
    EXPECT_EQ(confirm.cursor(), std::make_pair(16, 24));
    EXPECT_TRUE(confirm.dir.names().empty()) << "nothing before the answer";
}

TEST(SeriesCommand, OnlyLowerCaseYConfirms)
{
    // Capital Y, Enter and code 0 cancel just as n does; anything but y counts as a refusal, and
    // no file may have been started by then.
    for (int answer : {int{'Y'}, int{'n'}, 13, 0}) {
        SaveRig rig;
        rig.keyboard.type("A2\nabc\n");
        rig.keyboard.press(answer);
        rig.run();
        EXPECT_TRUE(rig.dir.names().empty()) << answer;
        EXPECT_EQ(message_line(rig), " Opération annulée part l'utilisateur...") << answer;
    }
}

TEST(SeriesCommand, LettersForTheCountCancelAndStayPending)
{
    SaveRig rig;
    rig.keyboard.type("Axyz\n");
    rig.run();
    EXPECT_EQ(message_line(rig), " Opération annulée part l'utilisateur...");
    // The script is used up although the letters were not accepted as a number: they now wait in
    // the input buffer, not in the keyboard. The same rig is kept for the next two runs because
    // they depend on that leftover.
    EXPECT_EQ(rig.keyboard.remaining(), 0u);
    // The next A cancels at once, without waiting for a key.
    rig.keyboard.type("A");
    rig.run();
    EXPECT_EQ(message_line(rig), " Opération annulée part l'utilisateur...");
    // The next U takes them as its prefix.
    rig.keyboard.type("U");
    rig.run();
    EXPECT_EQ(rig.state.prefix, "xyz");
    EXPECT_EQ(rig.dir.names(), (std::set<std::string>{"xyz001.pcx"}));
}

TEST(SeriesCommand, FiveDigitsGiveTheCountAndThePrefix)
{
    SaveRig rig;
    // The count takes at most three digits, so "002" gives 2 and the remaining "45" with its Enter
    // answers the prefix question. The y then confirms.
    rig.keyboard.type("A00245\ny");
    rig.run();
    EXPECT_EQ(rig.state.nb_bcle, 2);
    EXPECT_EQ(rig.state.prefix, "45");
    EXPECT_EQ(rig.dir.names(), (std::set<std::string>{"45001.pcx", "45002.pcx"}));
}

TEST(SeriesCommand, ACountOfZeroOrLessWritesNothingButCompletes)
{
    // A negative count is accepted as a number and echoed as typed; the series simply has no
    // images to save and ends with the usual message.
    for (const char* count : {"0", "-5"}) {
        SaveRig rig;
        rig.keyboard.type(std::string("A") + count + "\nabc\ny");
        rig.run();
        EXPECT_TRUE(rig.dir.names().empty());
        EXPECT_EQ(message_line(rig), std::string("Enregistrement de ") + count + " images dans C:/ terminée.");
    }
}

TEST(SeriesCommand, ACardThatDiesKeepsTheImagesSavedAndSaysHowMany)
{
    // The card answers for five frames and then goes silent. What was saved before must stay, and
    // the message gives the port as 769, one above the base port 768 passed by the rig.
    SaveRig rig(std::make_unique<CountingFrames>(), 5);
    rig.clock = machine::ManualClock(std::chrono::microseconds(50));
    rig.keyboard.type("A8\nabc\ny");
    rig.run();
    EXPECT_EQ(rig.dir.names().size(), 5u);
    EXPECT_EQ(rig.level_of("abc005.pcx"), 5);
    EXPECT_EQ(message_lines(rig), "Pas de réponse de la carte au port 769 ; 5 images enregistrées.");
}

TEST(SeriesCommand, AFailedFileStopsTheSeriesAndSaysHowManyWereSaved)
{
    SaveRig rig;
    rig.keyboard.type("A3\nabc\ny");
    rig.state.the_path = "C:/absent/";
    rig.run();
    EXPECT_TRUE(rig.dir.names().empty());
    // The message line holds 69 cells. With the full 20-character name this text would take 70, so
    // the middle of the name gives way to dots, leaving 19, and the reason and count stay
    // complete.
    EXPECT_EQ(message_lines(rig), "C:/absen...c001.pcx : répertoire introuvable ; 0 images enregistrées.");
}

TEST(SeriesCommand, AFolderThatRefusesNewNamesSaysSo)
{
    SaveRig rig;
    ::chmod(rig.dir.path().c_str(), 0555);
    rig.keyboard.type("A3\nabc\ny");
    int status = as_ordinary_user([&rig] {
        rig.run();
        // The file's name is cut short to keep the message on its line.
        return message_lines(rig) == "C:/a....pcx : répertoire protégé en écriture ; 0 images enregistrées.";
    });
    ::chmod(rig.dir.path().c_str(), 0755);
    EXPECT_EQ(status, 0) << "3: could not become an ordinary user";
    EXPECT_TRUE(rig.dir.names().empty());
}

TEST(SeriesCommand, StopsAtTheFirstFileThatFailsAndNamesNothingAfterIt)
{
    for (int failing : {3, 60}) {
        SaveRig rig;
        auto name_of = [](int n) {
            std::string digits = std::to_string(n);
            return "abc" + std::string(3 - digits.size(), '0') + digits + ".pcx";
        };
        // A folder already standing under the file's name lets the data be written but makes the
        // naming fail. Trying 3 and 60 covers a failure near the start and one well into the
        // series.
        std::filesystem::create_directory(rig.dir.path() / name_of(failing));
        rig.keyboard.type("A200\nabc\ny");
        rig.run();
        std::set<std::string> expected{name_of(failing)};
        for (int n = 1; n < failing; ++n) {
            expected.insert(name_of(n));
        }
        EXPECT_EQ(rig.dir.names(), expected) << "the files after it were written, but never named";
        EXPECT_EQ(rig.level_of("abc001.pcx"), 1);
        EXPECT_EQ(rig.level_of("abc002.pcx"), 2);
        EXPECT_EQ(message_lines(rig), "C:/" + name_of(failing) + " : c'est un répertoire ; " +
                                          std::to_string(failing - 1) + " images enregistrées.");
        // The counter includes the attempt that failed, so it is one more than the number of
        // images reported as saved.
        EXPECT_EQ(rig.state.compteur, failing);
        EXPECT_LT(rig.sim.frames_frozen(), failing + machine::DurableSeries::kDefaultInFlight)
            << "no more frames were read than files can be in hand";
    }
}

// The stop comes with frame `stop_at`, the file after it is never started: the files
// handed over before it, many still in flight then, are all named, in order, whole.
TEST(SeriesCommand, AStopSignalStartsNoNewFileAndNamesThoseInHand)
{
    for (int stop_at : {2, 150}) {
        // The stop flag is shared by the whole process. It is cleared before the run so that an
        // earlier request cannot end it, and again afterwards so that this one does not reach
        // later tests.
        machine::clear_stop();
        SaveRig rig(std::make_unique<CountingFrames>(static_cast<std::uint64_t>(stop_at)));
        auto name_of = [](int n) {
            std::string digits = std::to_string(n);
            return "abc" + std::string(3 - digits.size(), '0') + digits + ".pcx";
        };
        // The first file that must not be started already exists with other contents, so an
        // overwrite would show as well as a new name.
        rig.dir.write(name_of(stop_at + 1), "earlier picture");
        rig.keyboard.type("A200\nabc\ny");
        EXPECT_THROW(rig.run(), machine::Stopped);
        machine::clear_stop();
        std::set<std::string> expected{name_of(stop_at + 1)};
        for (int n = 1; n <= stop_at; ++n) {
            expected.insert(name_of(n));
        }
        EXPECT_EQ(rig.dir.names(), expected) << "nothing hidden is left either";
        EXPECT_EQ(rig.dir.read(name_of(stop_at + 1)), "earlier picture");
        for (int n = 1; n <= stop_at; ++n) {
            // File n holds frame n - 1, which was filled with n, so a file named out of order or
            // cut short is caught. Both stop points stay below 256, where levels would repeat.
            ASSERT_EQ(rig.level_of(name_of(n)), n) << name_of(n);
        }
    }
}

TEST(SaveCommand, USavesTheCurrentFrameWithoutReadingTheCard)
{
    SaveRig rig;
    // Level 9 is set directly in the frame in memory. Had U read the card, the first frame would
    // have given level 1 and the frozen count would not be 0.
    std::fill(rig.frame.imagehi.begin(), rig.frame.imagehi.end(), std::uint8_t{9});
    std::fill(rig.frame.imagelow.begin(), rig.frame.imagelow.end(), std::uint8_t{9});
    rig.keyboard.type("uimg\n");
    rig.run();
    EXPECT_EQ(rig.level_of("img001.pcx"), 9);
    EXPECT_EQ(rig.sim.frames_frozen(), 0);
    EXPECT_EQ(message_line(rig), "Enregistrement de l'image dans C:/ terminée.");
    // Saving again replaces the file: numbering restarts at 001.
    rig.keyboard.type("Uimg\n");
    rig.run();
    EXPECT_EQ(rig.dir.names(), (std::set<std::string>{"img001.pcx"}));
}

TEST(SaveCommand, AFailureIsShownInsteadOfTheCompletion)
{
    SaveRig rig;
    rig.state.the_path = "C:/absent/";
    rig.keyboard.type("Uabc\n");
    rig.run();
    // The name is shown in full here: 21 cells of text, 20 of name, 3 for the colon and 22 of
    // reason make 66, within the 69 available.
    EXPECT_EQ(message_lines(rig), "Erreur d'écriture de C:/absent/abc001.pcx : répertoire introuvable");
}

TEST(SaveCommand, ALongFailureStaysOnTheMessageLineAndTheNextMessageLeavesNoTrace)
{
    SaveRig rig;
    // With the file name this makes 31 characters and a message of 77 cells. Cutting the name to
    // 23 brings it to 69, which fills the row from column 12 to column 80.
    rig.state.the_path = "C:/un_dossier_absent/";  // 21 characters, one more than typed paths
    rig.state.prefix = "abc";
    std::fill(rig.frame.imagehi.begin(), rig.frame.imagehi.end(), std::uint8_t{1});
    rig.keyboard.type("Uabc\n");
    rig.run();
    EXPECT_EQ(rig.text(21), at_column(12, "Erreur d'écriture de C:/un_doss...abc001.pcx : répertoire introuvable"));
    EXPECT_EQ(rig.text(22), "") << "nothing runs on into row 22";
    // G twice: "Mode normal" and its 52 blanks end at column 74, short of the failure's end.
    rig.keyboard.type("gg");
    rig.run();
    // The old message reached column 80, while the new text and its blanks stop at 74. Columns 75
    // to 80 therefore have to be cleared separately, without moving the cursor from where the
    // padding leaves it.
    EXPECT_EQ(rig.text(21), at_column(12, "Mode normal"));
    EXPECT_EQ(rig.cursor(), std::make_pair(75, 21)) << "the message keeps its own padding";
}

}  // namespace
