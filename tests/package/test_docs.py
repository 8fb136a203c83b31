"""The README, the manual page and scripts/install-deps as a new user follows them: what
they say agrees, and their commands work in the order given."""
import os
import pathlib
import re
import unittest

ROOT = pathlib.Path(os.environ["MAN_PAGE"]).resolve().parent.parent
MAN_PAGE = pathlib.Path(os.environ["MAN_PAGE"])


def readme_section(title):
    text = (ROOT / "README.md").read_text(encoding="utf-8")
    start = text.index(f"\n## {title}\n")
    end = text.find("\n## ", start + 1)
    return text[start:end]


def man_section(name):
    text = MAN_PAGE.read_text(encoding="utf-8")
    start = text.index(f".SH {name}\n")
    end = text.find("\n.SH ", start + 1)
    return text[start:end]


def package_set(name):
    script = (ROOT / "scripts" / "install-deps").read_text()
    found = re.search(rf"^{name}_packages=\(([^)]*)\)", script, re.MULTILINE)
    return set(found.group(1).split())


class Documentation(unittest.TestCase):
    def test_the_man_page_names_the_smallest_terminal_the_readme_does(self):
        self.assertIn("An 80 × 24 terminal shows 24 rows", readme_section("Terminals"))
        self.assertRegex(man_section("DESCRIPTION"), r"The terminal must be at least 80 x 24\b")

    def test_the_first_example_makes_the_save_folder_before_framegrab_runs(self):
        examples = man_section("EXAMPLES")
        made, run = examples.find(".B mkdir \\-p capture\n"), examples.find(".B framegrab\n")
        self.assertGreaterEqual(made, 0, "framegrab never creates C:/capture/")
        self.assertLess(made, run)

    def test_the_drive_example_says_the_save_directory_must_be_set_with_c(self):
        examples = man_section("EXAMPLES")
        sentence = examples[:examples.index("\\-\\-drive=D:/srv/capture")].rsplit(".RE", 1)[-1]
        self.assertNotIn("save into /srv/capture", sentence)
        self.assertIn(".B C\n", sentence)
        self.assertIn("D:/", sentence)

    def test_install_offers_one_way_or_the_other_in_root_form(self):
        install = readme_section("Install")
        self.assertIn("Either one of these, not both", install)
        commands = [line.strip() for line in install.splitlines() if line.startswith("      ")]
        self.assertTrue(any("cmake --install build" in c for c in commands), commands)
        self.assertTrue(any("cpack -G DEB" in c and "apt install" in c for c in commands), commands)
        for command in commands:
            self.assertFalse(command.startswith("sudo "), command)

    def test_the_run_set_brings_what_cpack_needs_for_the_package(self):
        # CPack's DEB generator runs dpkg-shlibdeps (dpkg-dev) and file on the binaries.
        self.assertLessEqual({"dpkg-dev", "file"}, package_set("run"))


if __name__ == "__main__":
    unittest.main()
