// DOS names resolved on the host: separators, drives, "." and "..", and case.
#include <cerrno>
#include <filesystem>
#include <gtest/gtest.h>

#include "machine/files/dos_paths.hpp"
#include "temp_dir.hpp"

namespace {

namespace fs = std::filesystem;

TEST(DosPaths, ResolveInsideTheDriveWhateverTheSeparatorsAndCase)
{
    TempDir c;
    TempDir d;
    fs::create_directories(c.path() / "capture");
    c.write("capture/img001.pcx", "earlier");
    fs::create_directories(c.path() / "dup");
    // Two folders whose names differ only in case: this needs a host file system that tells them
    // apart.
    fs::create_directories(c.path() / "DUP");
    fs::create_directories(c.path() / "Été");
    c.write("note.txt", "a file, not a folder");
    machine::DriveMap drives({{'C', c.str()}, {'d', d.str() + "/"}});

    struct Case {
        const char* dos;
        // A std::string, as the expected folders are built at run time from the temporary paths.
        std::string folder;  // empty when `error` is set
        const char* name;
        int error;
    };
    const std::string cap = c.str() + "/capture";
    // A file that exists takes its spelling on disk (IMG001.PCX gives img001.pcx), while a new one
    // keeps the spelling asked for (New.PCX). An exact folder name wins over one that differs in
    // case, so dup and DUP each find their own. \x82 is é in code page 437 and also matches the
    // capital É. Climbing above the drive's root is ENOENT even if the path comes back down
    // afterwards.
    for (const Case& k : {
             Case{"C:/capture/a.pcx", cap, "a.pcx", 0},
             Case{"capture\\a.pcx", cap, "a.pcx", 0},
             Case{"/capture/a.pcx", cap, "a.pcx", 0},
             Case{"\\capture\\a.pcx", cap, "a.pcx", 0},
             Case{"c:capture/a.pcx", cap, "a.pcx", 0},
             Case{"C://capture//a.pcx", cap, "a.pcx", 0},
             Case{"C:a.pcx", c.str(), "a.pcx", 0},
             Case{"C:/CAPTURE/IMG001.PCX", cap, "img001.pcx", 0},
             Case{"C:/Capture/New.PCX", cap, "New.PCX", 0},
             Case{"C:/./capture/../capture/./a.pcx", cap, "a.pcx", 0},
             Case{"C:/dup/a", c.str() + "/dup", "a", 0},
             Case{"C:/DUP/a", c.str() + "/DUP", "a", 0},
             Case{"C:/Dup/a", c.str() + "/DUP", "a", 0},
             Case{"C:/\x82t\x82/a.pcx", c.str() + "/Été", "a.pcx", 0},
             Case{"D:/a.pcx", d.str(), "a.pcx", 0},
             Case{"d:\\a.pcx", d.str(), "a.pcx", 0},
             Case{"C:/../a.pcx", "", "", ENOENT},
             Case{"C:/capture/../../a.pcx", "", "", ENOENT},
             Case{"C:/capture/../../capture/a.pcx", "", "", ENOENT},
             Case{"..\\capture\\a.pcx", "", "", ENOENT},
             Case{"C:/absent/a.pcx", "", "", ENOENT},
             Case{"/tmp/a.pcx", "", "", ENOENT},  // the host's root is not the drive's
             Case{"C:/note.txt/a.pcx", "", "", ENOTDIR},
             Case{"C:/capture/", "", "", EISDIR},
             Case{"C:/capture/..", "", "", EISDIR},
         }) {
        machine::DriveMap::Resolved r = drives.resolve(k.dos);
        // A path that fails on a mapped drive reports only its error; unmapped_drive stays 0.
        EXPECT_EQ(r.unmapped_drive, 0) << k.dos;
        EXPECT_EQ(r.error, k.error) << k.dos;
        if (k.error == 0) {
            EXPECT_EQ(r.folder, k.folder) << k.dos;
            EXPECT_EQ(r.name, k.name) << k.dos;
        }
    }
    // The missing drive is reported as a capital, whichever case the name used.
    EXPECT_EQ(drives.resolve("Z:/a.pcx").unmapped_drive, 'Z');
    EXPECT_EQ(drives.resolve("z:a.pcx").unmapped_drive, 'Z');
}

TEST(DosPaths, ASeriesReadsAFolderOnceAndLearnsTheFilesItAdds)
{
    TempDir c;
    fs::create_directories(c.path() / "Capture");
    c.write("Capture/Old.pcx", "earlier");
    machine::DriveMap drives({{'C', c.str()}});
    machine::FolderListings listings;
    // This first lookup reads the folder into listings, and the later ones are answered from
    // there.
    machine::DriveMap::Resolved old = drives.resolve("C:/CAPTURE/OLD.PCX", &listings);
    EXPECT_EQ(old.error, 0);
    EXPECT_EQ(old.host_path(), c.str() + "/Capture/Old.pcx");
    c.write("Capture/Made.pcx", "a file the series saved");
    // Made.pcx is on disk but not yet in the listing, so the name counts as new and keeps the
    // spelling asked for.
    EXPECT_EQ(drives.resolve("C:/capture/MADE.PCX", &listings).name, "MADE.PCX") << "not read again";
    // The listing is keyed by the resolved host folder, not by the DOS path. Once the name is
    // added, both spellings below find Made.pcx.
    listings.add(old.folder, "Made.pcx");
    EXPECT_EQ(drives.resolve("C:/capture/MADE.PCX", &listings).name, "Made.pcx");
    EXPECT_EQ(drives.resolve("C:/capture/Made.pcx", &listings).name, "Made.pcx");
}

// A leading backslash means the root of the drive, here the current directory, and not the root of
// the host.
TEST(DosPaths, CIsTheCurrentDirectoryByDefault)
{
    machine::DriveMap::Resolved r = machine::DriveMap().resolve("\\a.pcx");
    EXPECT_EQ(r.error, 0);
    EXPECT_EQ(r.host_path(), "./a.pcx");
}

}  // namespace
