"""The layering check on a small tree of its own: every quoted include counts, however it is
written (relative to the including file, from src/, a .h header), and a library's does not."""
import contextlib
import io
import pathlib
import tempfile
import unittest

from suite_checker import load_checker


class LayeringCheck(unittest.TestCase):
    def setUp(self):
        self.checker = load_checker("check_layering")
        self.folder = tempfile.TemporaryDirectory(prefix="framegrab-layering-")
        self.addCleanup(self.folder.cleanup)
        self.src = pathlib.Path(self.folder.name) / "src"
        # A project header in each of three layers: app above host above machine.
        for name in ("machine/clock.hpp", "machine/old_clock.h", "host/tty.hpp", "app/main.cpp"):
            self.write(name, "// a header\n")

    def write(self, name, text):
        path = self.src / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)

    def check(self):
        out = io.StringIO()
        with contextlib.redirect_stdout(out):
            status = self.checker.main(self.src)
        return status, out.getvalue().splitlines()

    def test_includes_that_point_down_pass_however_they_are_written(self):
        self.write("host/screen.cpp", '#include "host/tty.hpp"\n#include "tty.hpp"\n#include "../machine/clock.hpp"\n'
                                      '#include "machine/old_clock.h"\n#include <ncurses.h>\n#include "SDL.h"\n')
        self.write("app/run.cpp", '# include "../host/tty.hpp"\n#include "machine/clock.hpp"\n')
        self.assertEqual(self.check(), (0, ["layering: every include points down"]))

    def test_every_upward_include_is_caught(self):
        cases = {
            "from src/": '#include "host/tty.hpp"\n',
            "relative to the file": '#include "../host/tty.hpp"\n',
            "relative, climbing twice": '#include "../../src/host/tty.hpp"\n',
            "indented, spaced": '  #  include "host/tty.hpp"\n',
        }
        for what, text in cases.items():
            with self.subTest(what):
                self.write("machine/device.cpp", text)
                self.assertEqual(self.check(), (1, ["machine/device.cpp:1: machine/ may not include host/"]))

    def test_a_dot_h_header_is_read_and_caught_both_ways(self):
        self.write("host/legacy.h", "// a header\n")
        self.write("machine/device.h", '#include "host/legacy.h"\n')
        self.assertEqual(self.check(), (1, ["machine/device.h:1: machine/ may not include host/"]))

    def test_a_file_outside_src_is_refused(self):
        (self.src.parent / "tests").mkdir()
        (self.src.parent / "tests" / "rig.hpp").write_text("// a header\n")
        self.write("machine/device.cpp", '#include "../../tests/rig.hpp"\n')
        self.assertEqual(self.check(), (1, ["machine/device.cpp:1: machine/ may not include ../../tests/rig.hpp, "
                                            "from outside src/"]))


if __name__ == "__main__":
    unittest.main()
