"""The Debian package: CPack builds it from this build tree, it unpacks into a temporary
root and the unpacked framegrab runs; lintian finds no error in it; one version throughout."""
import os
import pathlib
import shutil
import subprocess
import tempfile
import unittest

import launcher

CPACK_CONFIG = os.environ["CPACK_CONFIG"]
VERSION = os.environ["FRAMEGRAB_VERSION"]


@unittest.skipUnless(shutil.which("cpack") and shutil.which("dpkg-deb"), "cpack and dpkg-deb are needed")
class DebianPackage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = pathlib.Path(tempfile.mkdtemp(prefix="framegrab-package-"))
        try:
            subprocess.run(["cpack", "-G", "DEB", "--config", CPACK_CONFIG, "-B", str(cls.work)], check=True,
                           capture_output=True, text=True)
            [cls.deb] = cls.work.glob("framegrab_*.deb")
        except BaseException:
            shutil.rmtree(cls.work, ignore_errors=True)
            raise

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, ignore_errors=True)

    def field(self, name):
        return subprocess.run(["dpkg-deb", "-f", str(self.deb), name], check=True, capture_output=True,
                              text=True).stdout.strip()

    def test_it_unpacks_and_the_unpacked_framegrab_runs(self):
        root = self.work / "root"
        subprocess.run(["dpkg", "-x", str(self.deb), str(root)], check=True)
        version = launcher.run("--version", binary=root / "usr/bin/framegrab", text=True)
        self.assertEqual(version.stdout, f"framegrab {VERSION}\n")
        for path in ("usr/share/man/man1/framegrab.1.gz", "usr/share/doc/framegrab/README.md",
                     "usr/share/doc/framegrab/copyright", "usr/share/doc/framegrab/changelog.gz"):
            self.assertTrue((root / path).is_file(), path)
        self.assertIn("MIT License", (root / "usr/share/doc/framegrab/copyright").read_text())

    def test_control_fields(self):
        self.assertEqual(self.field("Version"), VERSION)
        self.assertEqual(self.field("Package"), "framegrab")
        depends = self.field("Depends")
        for library in ("libavcodec", "libavformat", "libswscale", "libncursesw", "libchafa", "libmicrohttpd",
                        "libturbojpeg"):
            self.assertIn(library, depends, "worked out by dpkg-shlibdeps")

    def test_its_description_says_what_the_manual_pages_name_line_says(self):
        # One line of what framegrab is, for apropos and for apt: the screens, headless
        # capture and cameras, all three.
        synopsis, _, long = self.field("Description").partition("\n")
        page = pathlib.Path(os.environ["MAN_PAGE"]).read_text(encoding="utf-8")
        name_line = page.split(".SH NAME\n", 1)[1].split("\n", 1)[0]
        self.assertEqual(name_line, "framegrab \\- " + synopsis)
        for what in ("text screens", "headless", "camera"):
            self.assertIn(what, synopsis)
            self.assertIn(what, long.replace("\n", " "))

    @unittest.skipUnless(shutil.which("lintian"), "lintian is needed")
    def test_lintian_finds_no_error(self):
        # lintian leaves scratch folders in TMPDIR (mldbm-elf-*): keep them in ours.
        scratch = self.work / "lintian-tmp"
        scratch.mkdir(exist_ok=True)
        result = subprocess.run(["lintian", "--no-tag-display-limit", str(self.deb)], capture_output=True, text=True,
                                env=dict(os.environ, TMPDIR=str(scratch)))
        tags = result.stdout.splitlines()
        print("\n".join(tags) or "lintian: no tags")
        self.assertEqual([t for t in tags if t.startswith("E:")], [], result.stdout)


if __name__ == "__main__":
    unittest.main()
