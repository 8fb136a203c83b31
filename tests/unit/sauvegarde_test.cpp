// Saving a frame: the name it gets, the bytes it writes, and nothing lost when it fails.
#include <csignal>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include "format/pcx_reader.hpp"
#include "pcx/frame_encoder.hpp"
#include "pcx/sauvegarde.hpp"
#include "pcx_test_support.hpp"
#include "temp_dir.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;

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
        EXPECT_EQ(pcx::nom_de_fichier(state, c.number), c.name);
    }
    state.the_path = "D:/x";
    state.prefix = "abc";
    EXPECT_EQ(pcx::nom_de_fichier(state, 1), "D:/xabc001.pcx") << "no separator: the directory is a name prefix";
}

TEST(FileName, DosDrivesNameHostFolders)
{
    machine::DriveMap drives({{'d', "/mnt/d"}, {'E', "/srv/e/"}});
    struct Case {
        const char* dos;
        const char* host;
    };
    for (Case c : {Case{"D:/xabc001.pcx", "/mnt/d/xabc001.pcx"}, Case{"d:\\img\\a001.pcx", "/mnt/d/img/a001.pcx"},
                   Case{"E:a.pcx", "/srv/e/a.pcx"}, Case{"C:/capture/img001.pcx", "./capture/img001.pcx"},
                   Case{"/tmp/x/img001.pcx", "/tmp/x/img001.pcx"}, Case{"rel\\a.pcx", "rel\\a.pcx"},
                   Case{"fig\x82/a.pcx", "figé/a.pcx"}}) {
        machine::DriveMap::Resolved r = drives.resolve(c.dos);
        EXPECT_EQ(r.unmapped_drive, 0) << c.dos;
        EXPECT_EQ(r.host_path, c.host) << c.dos;
    }
    EXPECT_EQ(drives.resolve("Z:/a.pcx").unmapped_drive, 'Z');
    EXPECT_EQ(machine::DriveMap({{'C', "/data"}}).resolve("C:/capture/i.pcx").host_path, "/data/capture/i.pcx");
}

struct SaveRig {
    TempDir dir;
    settings::RunState state;
    machine::DriveMap drives{{{'C', dir.str()}}};
    settings::Frame frame = structured_frame();

    SaveRig() { state.the_path = "C:/"; }
    pcx::SaveResult save() { return pcx::sauvegarde(state, drives, frame.low(), frame.hi()); }
};

TEST(Sauvegarde, WritesExactlyTheEncodedFrameUnderTheNextNumber)
{
    SaveRig rig;
    rig.state.compteur = 0;
    pcx::SaveResult first = rig.save();
    pcx::SaveResult second = rig.save();
    ASSERT_TRUE(first.ok) << first.reason;
    ASSERT_TRUE(second.ok);
    EXPECT_EQ(first.fichier, "C:/img001.pcx");
    EXPECT_EQ(rig.state.compteur, 2);
    EXPECT_EQ(rig.dir.names(), (std::set<std::string>{"img001.pcx", "img002.pcx"}));
    VectorOut expected;
    pcx::encode_frame(expected, rig.frame.low(), rig.frame.hi());
    EXPECT_EQ(rig.dir.read("img001.pcx"), std::string(expected.bytes.begin(), expected.bytes.end()));
    struct stat st {};
    ASSERT_EQ(::stat((rig.dir.path() / "img001.pcx").c_str(), &st), 0);
    mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask) << "a saved picture gets an ordinary file's mode";
}

TEST(Sauvegarde, ColumnNumberFrameGivesIdenticalLinesAndHalvesInOrder)
{
    SaveRig rig;
    for (std::size_t i = 0; i < settings::kHalfBytes; ++i) {
        rig.frame.imagehi[i] = static_cast<std::uint8_t>(i % 512);
        rig.frame.imagelow[i] = static_cast<std::uint8_t>(i % 512);
    }
    ASSERT_TRUE(rig.save().ok);
    std::string file = rig.dir.read("img001.pcx");
    std::vector<std::uint8_t> bytes(file.begin(), file.end());
    Bytes line;
    for (int i = 0; i < 512; ++i) {
        std::uint8_t v = static_cast<std::uint8_t>(i % 256);
        if (v >= 0xC0) {
            line.push_back(0xC1);
        }
        line.push_back(v);
    }
    ASSERT_EQ(bytes.size(), 128 + 256 * line.size() + 769);
    for (int r = 0; r < 256; ++r) {
        ASSERT_TRUE(std::equal(line.begin(), line.end(), bytes.begin() + 128 + r * static_cast<long>(line.size())))
            << "scan line " << r;
    }

    rig.frame = random_frame(3);
    rig.state.compteur = 0;
    ASSERT_TRUE(rig.save().ok);
    file = rig.dir.read("img001.pcx");
    format::PcxDecoded decoded = format::decode_pcx(std::vector<std::uint8_t>(file.begin(), file.end()));
    ASSERT_EQ(decoded.error, format::PcxError::none);
    EXPECT_EQ(decoded.image.at(0, 0), rig.frame.imagehi[0]);
    EXPECT_EQ(decoded.image.at(0, 128), rig.frame.imagelow[0]);
    EXPECT_EQ(decoded.image.at(511, 255), rig.frame.imagelow[65535]);
}

// Each fault leaves what was there before untouched and no temporary file behind.
class SaveFaults : public testing::Test {
protected:
    void expect_untouched(const SaveRig& rig)
    {
        EXPECT_EQ(rig.dir.names(), (std::set<std::string>{"img001.pcx"}));
        EXPECT_EQ(rig.dir.read("img001.pcx"), "earlier picture");
    }
};

TEST_F(SaveFaults, MissingDirectory)
{
    SaveRig rig;
    rig.dir.write("img001.pcx", "earlier picture");
    rig.state.the_path = "C:/absent/";
    pcx::SaveResult r = rig.save();
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.fichier, "C:/absent/img001.pcx");
    EXPECT_EQ(r.reason, "répertoire introuvable");
    expect_untouched(rig);
}

TEST_F(SaveFaults, UnmappedDrive)
{
    SaveRig rig;
    rig.state.the_path = "Q:/";
    pcx::SaveResult r = rig.save();
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.reason, "lecteur Q: non attribué");
}

TEST_F(SaveFaults, FullDiskKeepsTheEarlierFile)
{
    SaveRig rig;
    rig.dir.write("img001.pcx", "earlier picture");
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 20000;  // a frame needs more than this
    ::setrlimit(RLIMIT_FSIZE, &small);
    pcx::SaveResult r = rig.save();
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.reason, "disque plein");
    expect_untouched(rig);
}

TEST_F(SaveFaults, ReadOnlyDirectory)
{
    // Root is never refused by a mode, so the save is made as an ordinary user then.
    SaveRig rig;
    rig.dir.write("img001.pcx", "earlier picture");
    ::chmod(rig.dir.path().c_str(), 0555);
    pid_t child = ::fork();
    if (child == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
            ::_exit(3);
        }
        pcx::SaveResult r = rig.save();
        ::_exit(!r.ok && r.reason == "accès refusé" ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ::chmod(rig.dir.path().c_str(), 0755);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "3: could not become an ordinary user";
    expect_untouched(rig);
}

TEST(SaveReasons, EachFaultHasItsFrenchReason)
{
    EXPECT_EQ(pcx::reason_for(ENOENT), "répertoire introuvable");
    EXPECT_EQ(pcx::reason_for(ENOTDIR), "répertoire introuvable");
    EXPECT_EQ(pcx::reason_for(EACCES), "accès refusé");
    EXPECT_EQ(pcx::reason_for(ENOSPC), "disque plein");
    EXPECT_EQ(pcx::reason_for(EDQUOT), "disque plein");
    EXPECT_EQ(pcx::reason_for(EROFS), "système de fichiers en lecture seule");
    EXPECT_EQ(pcx::reason_for(EIO), std::strerror(EIO));
}

}  // namespace

namespace {

TEST(SaveNames, OperatorTextsAreUsedLiterally)
{
    TempDir dir;
    settings::RunState state;
    machine::DriveMap drives({{'C', dir.str()}});
    settings::Frame frame;
    // Formats and backslashes in a host path are plain characters of the name.
    state.the_path = dir.str() + "/%s%n%d\\";
    state.prefix = "%d%";
    pcx::SaveResult r = pcx::sauvegarde(state, drives, frame.low(), frame.hi());
    ASSERT_TRUE(r.ok) << r.reason;
    EXPECT_EQ(dir.names(), (std::set<std::string>{"%s%n%d\\%d%001.pcx"}));
}

TEST(SaveNames, APrefixWithASeparatorIsRefusedNotFollowed)
{
    for (const char* prefix : {"../", "a/b", "..\\"}) {
        TempDir dir;
        std::filesystem::create_directory(dir.path() / "capture");
        settings::RunState state;
        machine::DriveMap drives({{'C', dir.str()}});
        settings::Frame frame;
        state.prefix = prefix;
        pcx::SaveResult r = pcx::sauvegarde(state, drives, frame.low(), frame.hi());
        EXPECT_FALSE(r.ok) << prefix;
        EXPECT_EQ(r.reason, "préfixe de nom invalide (pas de / ni de \\)");
        EXPECT_EQ(dir.names(), (std::set<std::string>{"capture"})) << prefix;
        EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "capture"));
    }
}

}  // namespace
