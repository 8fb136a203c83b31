"""Every example of the README, the manual page and --help, as a new user follows them: in
order, in a scratch folder, with the built framegrab first on PATH (for the README, as its
own commands put it there: the program is where the build leaves it). Each runs as printed;
the screens are driven in tmux (a frame saved with U, then Q). An example that names a
camera, a stream, the real card or a window is run up to opening it, which shows that its
command line is accepted, never as far as a device or a network: cameras in a network
namespace of their own with the test camera standing for any /dev path, the real card under
the port-trapping harness, windows with no display. The build, install and benchmark
commands are left to the suite and the package tests."""
import ipaddress
import os
import pathlib
import re
import shlex
import shutil
import subprocess
import unittest
import urllib.parse

from private_home import private_home
from test_v4l2 import preload
from tmux_driver import FRAMEGRAB, Session, main_screen_shown, temp_dir

ROOT = pathlib.Path(__file__).resolve().parents[2]
BIN = pathlib.Path(FRAMEGRAB).resolve().parent
ISA_HARNESS = os.environ.get("ISA_HARNESS")

# The commands an example may start with that this test does not run, and why.
SET_UP = {
    "scripts/install-deps": "installs Debian packages, as root",
    "scripts/run-tests": "the whole suite, of which this test is part",
    "cmake": "builds or installs: the suite's build is the one under test",
    "(cd": "makes the Debian package: tests/package",
    "apt": "installs, as root",
    "setcap": "gives the binary a capability, as root",
    "bench/": "a benchmark",
    "build-release/": "a benchmark",
}
# Other programs an example may run, as printed.
TOOLS = {"mkdir", "export", "man", "chafa"}
FRAMEGRAB_NAMES = {"framegrab", "build/src/framegrab"}
# What a run says once it has gone as far as opening what it names: the line is accepted.
REACHED = {
    "camera": ("framegrab: cannot use the source {source}: ", "framegrab: no usable terminal"),
    "card": ("framegrab: no usable terminal",),
    "display": ("framegrab: no display for a window",),
}


def make_clip(path):
    subprocess.run(["ffmpeg", "-v", "error", "-nostdin", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:d=1",
                    "-c:v", "mpeg4", str(path)], check=True, timeout=60)


def make_shots(path):
    path.mkdir()
    subprocess.run([FRAMEGRAB, "--timing=instant", "-q", "-o", str(path / "shot%d.png"), "-n", "3"], check=True,
                   stdin=subprocess.DEVNULL, timeout=60)


# The user's own files that examples name, made for them as they are named.
FIXTURES = {"clip.mp4": make_clip, "shots/": make_shots}


def readme_examples():
    """The README's code blocks (indented four or more), line by line; fenced blocks are
    text, not commands."""
    commands, fenced, in_block, after_blank = [], False, False, True
    for line in (ROOT / "README.md").read_text(encoding="utf-8").splitlines():
        if line.startswith("```"):
            fenced, in_block = not fenced, False
        elif not fenced and line.startswith("    ") and (in_block or after_blank):
            in_block = True
            commands.append(line.strip())
        elif line.strip():
            in_block = False
        after_blank = not line.strip()
    return commands


def man_examples():
    """The commands the manual page shows in indented blocks (.RS to .RE), unescaped."""
    commands, inside = [], False
    for line in (ROOT / "doc" / "framegrab.1").read_text(encoding="utf-8").splitlines():
        if line in (".RS", ".RE"):
            inside = line == ".RS"
        elif inside and line.startswith(".B "):
            command = line[3:].replace("\\-", "-").replace("\\e", "\\")
            assert "\\" not in command, f"an escape this test does not know: {line}"
            commands.append(command)
    return commands


def help_examples():
    """The example lines of --help: two spaces in, the command before its explanation."""
    text = subprocess.run([FRAMEGRAB, "--help"], capture_output=True, text=True, check=True).stdout
    section = re.search(r"^Examples[^\n]*:\n((?:  .*\n)+)", text, re.MULTILINE)
    assert section, "--help has no examples"
    return [re.split(r" {2,}", line.strip())[0] for line in section.group(1).splitlines()
            if not line.startswith("   ")]


def steps(command):
    """A command line's parts joined by &&, each run on its own (not inside parentheses)."""
    parts, depth, start = [], 0, 0
    for i, c in enumerate(command):
        depth += {"(": 1, ")": -1}.get(c, 0)
        if depth == 0 and command.startswith(" && ", i):
            parts.append(command[start:i])
            start = i + 4
    return parts + [command[start:]]


def source_of(args):
    for i, arg in enumerate(args):
        if arg.startswith("--source="):
            return arg[len("--source="):]
        if arg == "--source" and i + 1 < len(args):
            return args[i + 1]
    return None


def hardware(args):
    """What the example needs that a test machine has not: a camera or stream, the real
    card, a display; None for nothing."""
    source = source_of(args) or ""
    if source.startswith(("genicam", "v4l2:", "/dev/")) or "://" in source:
        return "camera"
    if "--card=isa" in args or " --card isa " in f" {' '.join(args)} ":
        return "card"
    if {"--monitor=window", "--preview=window"} & set(args):
        return "display"
    return None


def documentation_addresses(source):
    """Whether every address and host name the source names is one kept for documentation
    (RFC 5737, RFC 2606) or this machine's: an example never names someone's camera."""
    host = urllib.parse.urlsplit(source).hostname if "://" in source else None
    if host and not re.fullmatch(r"[\d.]+", host):
        return host == "localhost" or host.endswith((".example", ".test", ".invalid", "example.com"))
    for address in re.findall(r"\d+\.\d+\.\d+\.\d+", source):
        ip = ipaddress.ip_address(address)
        if not (ip.is_loopback or any(ip in ipaddress.ip_network(n)
                                      for n in ("192.0.2.0/24", "198.51.100.0/24", "203.0.113.0/24"))):
            return False
    return True


def namespace_runner():
    """A command that runs another in a network namespace with no way out; None when this
    machine gives none."""
    for runner in (["unshare", "-n"], ["unshare", "-rn"]):
        if subprocess.run([*runner, "true"], capture_output=True).returncode == 0:
            return runner
    return None


class Examples(unittest.TestCase):
    def setUp(self):
        self.scratch = temp_dir(self, "framegrab-examples-")
        self.env = {"PATH": f"{BIN}:/usr/bin:/bin", "LC_ALL": "C.UTF-8",
                    **private_home(self.scratch / ".home")}
        for name in ("LSAN_OPTIONS", "ASAN_OPTIONS", "UBSAN_OPTIONS"):
            if name in os.environ:
                self.env[name] = os.environ[name]

    def test_the_readmes_examples_run_as_printed_from_the_source_folder(self):
        # Run from the source folder, where the README's commands are typed: the program and
        # the manual page are where the build and the tree leave them, and framegrab is on
        # PATH only once the README has put it there.
        self.env["PATH"] = "/usr/bin:/bin"
        (self.scratch / "build" / "src").mkdir(parents=True)
        (self.scratch / "build" / "src" / "framegrab").symlink_to(FRAMEGRAB)
        (self.scratch / "doc").symlink_to(ROOT / "doc")
        self.follow(readme_examples())

    def test_the_manual_pages_examples_run_as_printed(self):
        self.follow(man_examples())

    def test_the_helps_examples_run_as_printed(self):
        self.follow(help_examples())

    def follow(self, commands):
        ran = 0
        for command in commands:
            for step in steps(command):
                with self.subTest(step):
                    ran += self.run_step(step)
        self.assertGreater(ran, 0, f"no example found to run in {commands}")

    def run_step(self, step):
        """Runs one example; 1 when it was run (as far as it can be), 0 when it is set-up."""
        words = shlex.split(step, comments=True)
        if not words:
            return 0
        sudo = words[0] == "sudo"
        program = words[1 if sudo else 0]
        if any(program == s or (s.endswith("/") and program.startswith(s)) for s in SET_UP):
            return 0
        if program in FRAMEGRAB_NAMES:
            args = words[1 + sudo:]
            args = args[:args.index("|")] if "|" in args else args
            kind = hardware(args)
            if kind:
                self.run_up_to_opening(kind, program, args)
                return 1
            self.assertFalse(sudo, f"{step}: sudo for what needs no privilege")
            self.make_fixture(source_of(args))
            if not {"-o", "--output", "-h", "--help", "-V", "--version"} & {a.split("=")[0] for a in args}:
                self.run_screens(step)
                return 1
        else:
            self.assertIn(program, TOOLS, f"{step}: a command this test does not know: run it, or name it set-up")
        # An export holds for the examples after it, as in the user's shell.
        exported = [w.split("=")[0] for w in words[1:]] if program == "export" else []
        done = subprocess.run(["bash", "-c", "set -o pipefail; " + step + ("; env -0" if exported else "")],
                              cwd=self.scratch, env=self.env, stdin=subprocess.DEVNULL, capture_output=True,
                              text=True, timeout=120)
        self.assertEqual(done.returncode, 0, f"{step}: {done.stderr}")
        after = dict(v.split("=", 1) for v in done.stdout.split("\0") if "=" in v) if exported else {}
        self.env.update({name: after[name] for name in exported})
        return 1

    def make_fixture(self, source):
        if source is None or source == "test" or (self.scratch / source).exists():
            return
        self.assertIn(source, FIXTURES, f"the example's source {source} is none of the user's files this test makes")
        FIXTURES[source](self.scratch / source)

    def run_screens(self, step):
        """The screens as printed: the main screen, U saves a frame into C:/capture/, Q."""
        s = Session("-c", step, binary="/bin/sh", cwd=self.scratch, env=self.env)
        self.addCleanup(s.close)
        s.wait_for(main_screen_shown, timeout=60, what=f"the main screen of {step}")
        s.keys("u")
        s.wait_for_text("Entrer les 3 premieres lettres", timeout=30)
        s.type("img")
        s.keys("Enter")
        s.wait_for_text("Enregistrement de l'image dans C:/capture/ terminée.", timeout=60)
        s.keys("q", "y")
        self.assertEqual(s.wait_for_exit(timeout=60), 0, s.stderr())
        s.close()

    def run_up_to_opening(self, kind, program, args):
        env = dict(self.env)
        runner = []
        source = source_of(args)
        if kind == "camera":
            runner = namespace_runner()
            if runner is None:
                self.skipTest("no network namespace here: a camera example would reach the network")
            device = re.match(r"(?:v4l2:)?(/dev/[^,]*)", source)
            if device:  # the test camera answers for it, and no real device is touched
                runner += ["env", f"LD_PRELOAD={preload()}", f"FAKE_V4L2_DEVICE={device.group(1)}"]
        elif kind == "card":
            if not ISA_HARNESS:
                self.skipTest("the port-trapping harness is built on x86-64 Linux only")
            runner = [ISA_HARNESS]
        self.assertTrue(documentation_addresses(source or ""), f"{source}: use 192.0.2.x, an address for examples")
        binary = shutil.which(program, path=self.env["PATH"]) if program == "framegrab" else self.scratch / program
        self.assertIsNotNone(binary, f"{program}: not on PATH")
        done = subprocess.run([*runner, str(binary), *args], cwd=self.scratch, env=env, stdin=subprocess.DEVNULL,
                              capture_output=True, text=True, timeout=120)
        said = done.stderr.strip().splitlines()[-1] if done.stderr.strip() else ""
        reached = tuple(m.format(source=source) for m in REACHED[kind])
        self.assertTrue(done.returncode == 0 or (done.returncode == 1 and said.startswith(reached)),
                        f"{program} {shlex.join(args)}: status {done.returncode}: {done.stderr}")


if __name__ == "__main__":
    unittest.main()
