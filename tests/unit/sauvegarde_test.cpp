// Saving a frame: the name it gets, the bytes it writes, and nothing lost when it fails.
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>

#include "frame_encoder.hpp"
#include "host/signals/stop_signals.hpp"
#include "machine/files/durable_file.hpp"
#include "ordinary_user.hpp"
#include "pcx/pcx_reader.hpp"
#include "pcx_test_support.hpp"
#include "saving/sauvegarde.hpp"
#include "temp_dir.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Three digits are a minimum width, not a limit: 9 becomes "009", 999 fills the field, and 1000
// keeps all four digits instead of being cut or wrapped. The untouched RunState supplies
// "C:/capture/" and "img", so these names also pin its defaults.
TEST(FileName, NumberIsPaddedToThreeDigits)
{
    settings::RunState state;
    struct Case {
        int number;
        const char* name;
    };
    for (Case c :
         {Case{1, "C:/capture/img001.pcx"}, Case{9, "C:/capture/img009.pcx"}, Case{10, "C:/capture/img010.pcx"},
          Case{99, "C:/capture/img099.pcx"}, Case{100, "C:/capture/img100.pcx"}, Case{999, "C:/capture/img999.pcx"},
          Case{1000, "C:/capture/img1000.pcx"}}) {
        EXPECT_EQ(saving::nom_de_fichier(state, c.number), c.name);
    }
    // Path, prefix, number and extension are joined as they stand: "D:/x" + "abc" + "001" +
    // ".pcx". A path must therefore end in a separator for its last part to count as a folder.
    state.the_path = "D:/x";
    state.prefix = "abc";
    EXPECT_EQ(saving::nom_de_fichier(state, 1), "D:/xabc001.pcx") << "no separator: the directory is a name prefix";
}

struct SaveRig {
    TempDir dir;
    settings::RunState state;
    machine::DriveMap drives{{{'C', dir.str()}}};
    frame::Frame frame = structured_frame();

    // The default path names a "capture" folder, which this rig does not create. Pointing at the
    // drive's root lets a save succeed without one.
    SaveRig() { state.the_path = "C:/"; }
    // The low half is passed before the high one, although the high half holds the top of the
    // picture; swapping the arguments would swap the halves in the file.
    saving::SaveResult save() { return saving::sauvegarde(state, drives, frame.low(), frame.hi()); }
};

TEST(Sauvegarde, WritesExactlyTheEncodedFrameUnderTheNextNumber)
{
    SaveRig rig;
    // compteur holds the last number used. Starting from 0, the two saves below take 1 and 2, and
    // 2 is what remains.
    rig.state.compteur = 0;
    saving::SaveResult first = rig.save();
    saving::SaveResult second = rig.save();
    ASSERT_TRUE(first.ok) << first.reason;
    ASSERT_TRUE(second.ok);
    EXPECT_EQ(first.fichier, "C:/img001.pcx");
    EXPECT_EQ(rig.state.compteur, 2);
    EXPECT_EQ(rig.dir.names(), (std::set<std::string>{"img001.pcx", "img002.pcx"}));
    // The same frame goes through the encoder into memory, and the file must match it byte for
    // byte, so a short write or anything added by the file layer shows up here.
    VectorOut expected;
    test_support::encode_frame(expected, rig.frame.low(), rig.frame.hi());
    EXPECT_EQ(rig.dir.read("img001.pcx"), std::string(expected.bytes.begin(), expected.bytes.end()));
    struct stat st {};
    ASSERT_EQ(::stat((rig.dir.path() / "img001.pcx").c_str(), &st), 0);
    // The umask can only be read by setting it, so it is set to 0 and put back at once. With a
    // umask of 022, for example, the picture must have mode 0644.
    mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask) << "a saved picture gets an ordinary file's mode";
}

TEST(Sauvegarde, ColumnNumberFrameGivesIdenticalLinesAndHalvesInOrder)
{
    SaveRig rig;
    // The cast to a byte makes the pixel i % 256, so each 512-pixel line counts 0 to 255 twice.
    // Neighbouring pixels always differ, which leaves the run-length coder no runs to join.
    for (std::size_t i = 0; i < frame::kHalfBytes; ++i) {
        rig.frame.imagehi[i] = static_cast<std::uint8_t>(i % 512);
        rig.frame.imagelow[i] = static_cast<std::uint8_t>(i % 512);
    }
    ASSERT_TRUE(rig.save().ok);
    std::string file = rig.dir.read("img001.pcx");
    std::vector<std::uint8_t> bytes(file.begin(), file.end());
    Bytes line;
    for (int i = 0; i < 512; ++i) {
        const auto v = static_cast<std::uint8_t>(i % 256);
        // In PCX a byte with both top bits set is a repeat count, so a pixel of 0xC0 or more
        // cannot stand alone: it is written as 0xC1, a run of one, followed by its value. Smaller
        // values take one byte.
        if (v >= 0xC0) {
            line.push_back(0xC1);
        }
        line.push_back(v);
    }
    // 128 bytes of header, 256 coded lines, then a marker byte and 768 bytes of palette. A line
    // has 512 pixels, of which 128 need the extra byte, giving 640; the file is 128 + 256 * 640 +
    // 769 = 164737 bytes.
    ASSERT_EQ(bytes.size(), 128 + 256 * line.size() + 769);
    for (int r = 0; r < 256; ++r) {
        ASSERT_TRUE(std::equal(line.begin(), line.end(), bytes.begin() + 128 + r * static_cast<long>(line.size())))
            << "scan line " << r;
    }

    // The first frame had identical halves and could not show which one comes first, so a random
    // frame follows. Resetting compteur makes the save replace img001.pcx instead of creating
    // img002.pcx.
    rig.frame = random_frame(3);
    rig.state.compteur = 0;
    ASSERT_TRUE(rig.save().ok);
    file = rig.dir.read("img001.pcx");
    pcx::PcxDecoded decoded = pcx::decode_pcx(std::vector<std::uint8_t>(file.begin(), file.end()));
    ASSERT_EQ(decoded.error, pcx::PcxError::none);
    EXPECT_EQ(decoded.image.at(0, 0), rig.frame.imagehi[0]);
    EXPECT_EQ(decoded.image.at(0, 128), rig.frame.imagelow[0]);
    EXPECT_EQ(decoded.image.at(511, 255), rig.frame.imagelow[65535]);
}

// Each fault leaves what was there before untouched and no temporary file behind.
class SaveFaults : public testing::Test {
protected:
    // The complete set of names is compared, not just the old file's presence, so a temporary file
    // left in the folder fails the check as well. It expects the test to have written "earlier
    // picture" into img001.pcx first.
    static void expect_untouched(const SaveRig& rig)
    {
        EXPECT_EQ(rig.dir.names(), (std::set<std::string>{"img001.pcx"}));
        EXPECT_EQ(rig.dir.read("img001.pcx"), "earlier picture");
    }
};

TEST_F(SaveFaults, MissingDirectory)
{
    SaveRig rig;
    rig.dir.write("img001.pcx", "earlier picture");
    // Drive C is mapped but has no "absent" folder, so the fault comes from the folder and not
    // from the drive. The result still carries the full name that was tried, which the messages to
    // the user need.
    rig.state.the_path = "C:/absent/";
    saving::SaveResult r = rig.save();
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.fichier, "C:/absent/img001.pcx");
    EXPECT_EQ(r.reason, "répertoire introuvable");
    expect_untouched(rig);
}

TEST_F(SaveFaults, UnmappedDrive)
{
    SaveRig rig;
    // Only C is in the drive map, so the path cannot be turned into a host folder at all. The
    // reason names the drive letter.
    rig.state.the_path = "Q:/";
    saving::SaveResult r = rig.save();
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.reason, "lecteur Q: non attribué");
}

TEST_F(SaveFaults, AFileSizeLimitFailsTheSaveAndStopsNothing)
{
    // In a child: the stop handlers are the program's, and SIGXFSZ is one of them.
    SaveRig rig;
    rig.dir.write("img001.pcx", "earlier picture");
    // The signal handlers and the size limit belong to a whole process; setting them in a child
    // keeps them away from the tests that run afterwards.
    pid_t child = ::fork();
    if (child == 0) {
        host::install_stop_handlers();
        // The current limits are read first so that only the soft limit changes; the hard limit
        // goes back as it was.
        rlimit small{};
        ::getrlimit(RLIMIT_FSIZE, &small);
        small.rlim_cur = 20000;  // a frame needs more than this
        ::setrlimit(RLIMIT_FSIZE, &small);
        saving::SaveResult r = rig.save();
        // With a null set, pthread_sigmask changes nothing and only reports the current mask. The
        // save must have unblocked SIGXFSZ again by the time it returns. The child then leaves
        // through _exit, so it neither runs further tests nor destroys its copy of the rig, whose
        // folder the parent still has to inspect.
        sigset_t mask{};
        pthread_sigmask(SIG_BLOCK, nullptr, &mask);
        bool held_no_longer = sigismember(&mask, SIGXFSZ) == 0;
        ::_exit(!r.ok && r.reason == "fichier trop grand" && machine::stop_requested() == 0 && held_no_longer ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    // A child killed by a signal has no exit code; -1 stands in for it so that it cannot pass for
    // the 0 of success.
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0)
        << "the save fails for the file's size, nothing stops, SIGXFSZ is no longer held";
    expect_untouched(rig);
}

// Returns the permission bits along with the set-id and sticky bits. EXPECT is used because ASSERT
// cannot return from a function that has a value; if stat fails, the zeroed structure gives mode 0
// after the failure is recorded.
mode_t mode_of(const std::filesystem::path& path)
{
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

TEST_F(SaveFaults, AFolderThatRefusesANewNameSaysSoEvenForAWritableFile)
{
    // A file anyone may write, in a folder nobody but its owner may write, and in a sticky
    // folder anyone may write (as /tmp) where the file and the folder are someone else's.
    for (mode_t folder_mode : {mode_t{0555}, mode_t{01777}}) {
        if (folder_mode == 01777 && ::geteuid() != 0) {
            continue;  // only root can make the file and folder someone else's
        }
        SaveRig rig;
        rig.dir.write("img001.pcx", "earlier picture");
        std::filesystem::path file = rig.dir.path() / "img001.pcx";
        ::chmod(file.c_str(), 0666);
        ::chmod(rig.dir.path().c_str(), folder_mode);
        // The file is 0666, so a refusal can only come from the folder, and the reason must say
        // so. Both conditions are folded into one result, reported as status 0 when true. The
        // folder's mode is put back afterwards so that its owner can empty it again.
        int status = as_ordinary_user([&rig] {
            saving::SaveResult r = rig.save();
            return !r.ok && r.reason == "répertoire protégé en écriture";
        });
        ::chmod(rig.dir.path().c_str(), 0755);
        EXPECT_EQ(status, 0) << std::oct << folder_mode << " (3: could not become an ordinary user)";
        expect_untouched(rig);
        EXPECT_EQ(mode_of(file), 0666u);
    }
}

TEST_F(SaveFaults, AFileTheUserMayNotWriteIsRefusedNotReplaced)
{
    // A read-only file, and a writable-looking one owned by someone else in a folder that
    // anyone may write: opening either for writing fails for an ordinary user.
    for (bool owned_by_other : {false, true}) {
        SaveRig rig;
        rig.dir.write("img001.pcx", "earlier picture");
        std::filesystem::path file = rig.dir.path() / "img001.pcx";
        if (owned_by_other) {
            if (::geteuid() != 0) {
                continue;  // only root can give a file away
            }
            ::chmod(file.c_str(), 0644);
            ::chmod(rig.dir.path().c_str(), 0777);
        } else {
            ::chmod(file.c_str(), 0444);
            ::chmod(rig.dir.path().c_str(), 0755);
        }
        int status = as_ordinary_user([&rig] {
            saving::SaveResult r = rig.save();
            return !r.ok && r.reason == "accès refusé";
        });
        EXPECT_EQ(status, 0) << "owned by another: " << owned_by_other;
        expect_untouched(rig);
        EXPECT_EQ(mode_of(file), owned_by_other ? 0644u : 0444u);
    }
}

TEST(Replacing, TheNewFileIsWholeAndKeepsTheOldModeWhereOpenWouldWrite)
{
    VectorOut expected;
    frame::Frame frame = structured_frame();
    test_support::encode_frame(expected, frame.low(), frame.hi());
    const std::string whole(expected.bytes.begin(), expected.bytes.end());
    // 0640 and 0604 differ from what a usual umask gives a new file, 0644 under 022, so a
    // replacement that forgot to copy the old mode would be noticed.
    for (mode_t mode : {mode_t{0640}, mode_t{0604}, mode_t{0444}}) {
        SaveRig rig;
        rig.dir.write("img001.pcx", "earlier picture");
        std::filesystem::path file = rig.dir.path() / "img001.pcx";
        ::chmod(file.c_str(), mode);
        // The program would have opened the file for writing: it is replaced exactly when
        // that open would succeed for this user (root writes a 0444 file).
        int probe = ::open(file.c_str(), O_WRONLY);
        bool writable = probe >= 0;
        if (probe >= 0) {
            ::close(probe);
        }
        saving::SaveResult r = rig.save();
        EXPECT_EQ(r.ok, writable) << std::oct << mode;
        EXPECT_EQ(rig.dir.read("img001.pcx"), writable ? whole : "earlier picture") << std::oct << mode;
        EXPECT_EQ(mode_of(file), mode) << "the replaced file keeps its permission bits";
        EXPECT_EQ(rig.dir.names(), (std::set<std::string>{"img001.pcx"}));
    }
}

TEST(Replacing, AFolderOfThatNameIsNotAFile)
{
    SaveRig rig;
    std::filesystem::create_directory(rig.dir.path() / "img001.pcx");
    saving::SaveResult r = rig.save();
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.reason, "c'est un répertoire");
    // The folder must still be empty: no temporary file may have been put inside it on the way to
    // the failure.
    EXPECT_TRUE(std::filesystem::is_empty(rig.dir.path() / "img001.pcx"));
}

TEST(Replacing, AFifoOfThatNameIsNotAFileEither)
{
    SaveRig rig;
    // Nothing reads this FIFO, so a plain open for writing would wait forever. The save has to
    // recognise the kind of file before it gets that far.
    ASSERT_EQ(::mkfifo((rig.dir.path() / "img001.pcx").c_str(), 0600), 0);
    saving::SaveResult r = rig.save();
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.reason, "ce n'est pas un fichier");
    struct stat status {};
    ASSERT_EQ(::lstat((rig.dir.path() / "img001.pcx").c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
}

TEST(DurableFile, TheNamedTemporaryFallbackLeavesTheSameFilesAndNothingElse)
{
    TempDir dir;
    const std::vector<std::uint8_t> bytes = {1, 2, 3, 0xC0, 0xFF};
    // Both ways of making the temporary file must end in the same result. In each round a.pcx is a
    // new name and b.pcx replaces a 0600 file, which shows the two rules for the mode side by
    // side.
    for (auto kind : {machine::TemporaryFile::named, machine::TemporaryFile::unnamed_where_possible}) {
        ASSERT_EQ(machine::write_durably(dir.str(), "a.pcx", bytes, kind), 0);
        dir.write("b.pcx", "earlier");
        ::chmod((dir.path() / "b.pcx").c_str(), 0600);
        ASSERT_EQ(machine::write_durably(dir.str(), "b.pcx", bytes, kind), 0);
        EXPECT_EQ(dir.read("a.pcx"), std::string(bytes.begin(), bytes.end()));
        EXPECT_EQ(dir.read("b.pcx"), std::string(bytes.begin(), bytes.end()));
        EXPECT_EQ(mode_of(dir.path() / "b.pcx"), 0600u);
        mode_t mask = ::umask(0);
        ::umask(mask);
        EXPECT_EQ(mode_of(dir.path() / "a.pcx"), 0666 & ~mask) << "a new file's mode follows the umask";
        EXPECT_EQ(dir.names(), (std::set<std::string>{"a.pcx", "b.pcx"}));
        EXPECT_EQ(machine::sync_folder(dir.str()), 0);
        // Both names are removed so that a.pcx is new again in the next round; otherwise its mode
        // would be carried over and the umask check would prove nothing.
        std::filesystem::remove(dir.path() / "a.pcx");
        std::filesystem::remove(dir.path() / "b.pcx");
    }
    // Failures come back as errno values, with 0 for success; nothing is thrown.
    EXPECT_EQ(machine::write_durably(dir.str() + "/absent", "a.pcx", bytes), ENOENT);
    EXPECT_EQ(machine::sync_folder(dir.str() + "/absent"), ENOENT);
}

TEST(DurableFile, ANameTakenWhileTheFileIsWrittenIsKeptWhenItMustBe)
{
    // Another program makes a file of that name after the check and before the name is
    // given: kept, it stays as that program wrote it; replaced, it gives way whole.
    const std::vector<std::uint8_t> bytes = {1, 2, 3};
    for (auto kind : {machine::TemporaryFile::named, machine::TemporaryFile::unnamed_where_possible}) {
        for (auto existing : {machine::ExistingName::kept, machine::ExistingName::replaced}) {
            TempDir dir;
            machine::FlushedFile file;
            // The bytes are written here, but the name is given only by give_name(). The write
            // between the two calls plays the other program, without needing threads or luck with
            // timing.
            ASSERT_EQ(machine::write_unnamed(dir.str(), "a.pcx", bytes, file, kind, existing), 0);
            dir.write("a.pcx", "theirs");
            const bool kept = existing == machine::ExistingName::kept;
            // With kept, a taken name makes give_name() fail with EEXIST and the other program's
            // text survives. With replaced, the call returns 0 and the new bytes take over
            // completely.
            EXPECT_EQ(file.give_name(), kept ? EEXIST : 0);
            EXPECT_EQ(dir.read("a.pcx"), kept ? "theirs" : std::string(bytes.begin(), bytes.end()));
            EXPECT_EQ(dir.names(), (std::set<std::string>{"a.pcx"})) << "nothing hidden is left";
            // And one that is there before the file is written fails it at once.
            EXPECT_EQ(machine::write_durably(dir.str(), "a.pcx", bytes, kind, existing), kept ? EEXIST : 0);
        }
    }
}

TEST(DurableFile, WhatIsNotARegularFileIsNeverReplaced)
{
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir.path() / "fifo.pcx").c_str(), 0600), 0);
    const int listening = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socket_path = (dir.path() / "socket.pcx").string();
    // The path must be strictly shorter than sun_path so that a terminating zero remains; the
    // zeroed structure supplies it, since copy() adds none.
    ASSERT_LT(socket_path.size(), sizeof address.sun_path);
    socket_path.copy(address.sun_path, socket_path.size());
    // Binding creates the entry in the folder. Closing the socket later does not remove it, so it
    // can still be examined at the end.
    ASSERT_EQ(::bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    const std::vector<std::uint8_t> bytes = {1, 2, 3};
    for (const char* name : {"fifo.pcx", "socket.pcx"}) {
        for (auto kind : {machine::TemporaryFile::named, machine::TemporaryFile::unnamed_where_possible}) {
            // No policy for existing names is passed here, yet the answer is EEXIST, the error
            // that reason_for turns into "ce n'est pas un fichier".
            EXPECT_EQ(machine::write_durably(dir.str(), name, bytes, kind), EEXIST) << name;
        }
    }
    ::close(listening);
    struct stat status {};
    // lstat looks at the entry itself without following links, so it shows what really stands
    // under the name after the refusals.
    ASSERT_EQ(::lstat((dir.path() / "fifo.pcx").c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
    ASSERT_EQ(::lstat(socket_path.c_str(), &status), 0);
    EXPECT_TRUE(S_ISSOCK(status.st_mode));
    EXPECT_EQ(dir.names(), (std::set<std::string>{"fifo.pcx", "socket.pcx"}));
}

// Several errors share one text, such as ENOENT and ENOTDIR. EACCES and EPERM both give "accès
// refusé", so the protected-folder reason seen in the tests above cannot come from either code
// through this table.
TEST(SaveReasons, EachFaultHasItsFrenchReason)
{
    struct Case {
        int error;
        const char* reason;
    };
    for (Case c : {Case{ENOENT, "répertoire introuvable"},
                   Case{ENOTDIR, "répertoire introuvable"},
                   Case{EACCES, "accès refusé"},
                   Case{EPERM, "accès refusé"},
                   Case{ENOSPC, "disque plein"},
                   Case{EFBIG, "fichier trop grand"},
                   Case{EDQUOT, "quota dépassé"},
                   Case{EROFS, "disque en lecture seule"},
                   Case{EISDIR, "c'est un répertoire"},
                   Case{EEXIST, "ce n'est pas un fichier"},
                   Case{ENAMETOOLONG, "nom trop long"},
                   Case{EMLINK, "trop de liens"},
                   Case{ELOOP, "trop de liens"},
                   Case{EIO, "erreur d'entrée-sortie"},
                   Case{EMFILE, "trop de fichiers ouverts"},
                   Case{ENFILE, "trop de fichiers ouverts"},
                   Case{ENODEV, "périphérique absent"},
                   Case{ENXIO, "périphérique absent"},
                   Case{EBADF, "erreur système EBADF"},
                   Case{ENOMEM, "erreur système ENOMEM"}}) {
        EXPECT_EQ(saving::reason_for(c.error), c.reason) << c.error;
    }
    // Errors without a text of their own are shown by name, as EBADF is above; a number that has
    // no name is printed in digits.
    EXPECT_EQ(saving::reason_for(99999), "erreur système 99999");
}

}  // namespace

namespace {

TEST(SaveNames, OperatorTextsAreUsedLiterally)
{
    TempDir dir;
    settings::RunState state;
    machine::DriveMap drives({{'C', dir.str()}});
    frame::Frame frame;
    // Formats are plain characters of the names; a backslash separates, as on DOS.
    std::filesystem::create_directory(dir.path() / "%s%n%d");
    // Passed to a printf-style call as the format, %s and %n would read or write through arguments
    // that do not exist. The path also has no drive letter and still resolves inside C's folder.
    state.the_path = "%s%n%d\\";
    state.prefix = "%d%";
    saving::SaveResult r = saving::sauvegarde(state, drives, frame.low(), frame.hi());
    ASSERT_TRUE(r.ok) << r.reason;
    // The reported name keeps the backslash as typed, while on disk it separates the folder
    // "%s%n%d" from the file "%d%001.pcx".
    EXPECT_EQ(r.fichier, "%s%n%d\\%d%001.pcx");
    EXPECT_TRUE(std::filesystem::is_regular_file(dir.path() / "%s%n%d" / "%d%001.pcx"));
}

TEST(SaveNames, APrefixWithASeparatorIsRefusedNotFollowed)
{
    for (const char* prefix : {"../", "a/b", "..\\"}) {
        TempDir dir;
        // The default path's folder exists here, so only the prefix can make the save fail. If
        // "../" were followed, the file would land beside "capture"; "a/b" would look for a folder
        // inside it. The two checks at the end cover both places.
        std::filesystem::create_directory(dir.path() / "capture");
        settings::RunState state;
        machine::DriveMap drives({{'C', dir.str()}});
        frame::Frame frame;
        state.prefix = prefix;
        saving::SaveResult r = saving::sauvegarde(state, drives, frame.low(), frame.hi());
        EXPECT_FALSE(r.ok) << prefix;
        EXPECT_EQ(r.reason, "préfixe invalide (ni / ni \\)");
        EXPECT_EQ(dir.names(), (std::set<std::string>{"capture"})) << prefix;
        EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "capture"));
    }
}

}  // namespace
