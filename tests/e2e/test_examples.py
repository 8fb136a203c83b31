"""Every example of the README, the manual page and --help, as a new user follows them: in
order, in a scratch folder, with the built framegrab first on PATH (for the README, as its
own commands put it there: the program is where the build leaves it). Each runs as printed;
the screens are driven in tmux (a frame saved with U, then Q). An example that names a
camera, a stream, the real card or a window is run up to opening it, which shows that its
command line is accepted, never as far as a device or a network: cameras in a network
namespace of their own with the test camera standing for any /dev path, the real card under
the port-trapping harness, windows with no display. One that serves over the network does
so in a namespace of its own too, and a capture that would last over a minute is stopped
with Ctrl-C once its first frame is saved. The build, install and benchmark commands are
left to the suite and the package tests, and a command meant for another machine is not
run here."""
import ipaddress
import os
import pathlib
import re
import shlex
import shutil
import signal
import subprocess
import time
import unittest
import urllib.parse

import launcher
from net_namespace import net_namespace
from private_home import private_home
from tmux_driver import Session, main_screen_shown, temp_dir
from v4l2_test_device import preload

ROOT = pathlib.Path(__file__).resolve().parents[2]
BIN = pathlib.Path(launcher.FRAMEGRAB).resolve().parent
ISA_HARNESS = os.environ.get("ISA_HARNESS")

# The commands an example may start with that this test does not run, and why.
SET_UP = {
    "scripts/install-deps": "installs Debian packages, as root",
    "scripts/run-tests": "the whole suite, of which this test is part",
    "cmake": "builds or installs: the suite's build is the one under test",
    "cpack": "makes the Debian package: tests/package",
    "apt": "installs, as root",
    "setcap": "gives the binary a capability, as root",
    "bench/": "a benchmark",
    "build-release/": "a benchmark",
}
# Other programs an example may run, as printed.
TOOLS = {"mkdir", "export", "man", "chafa", "umask", "head", "base64"}
FRAMEGRAB_NAMES = {"framegrab", "build/src/framegrab"}
# A capture longer than this (its -n times its --interval, in seconds) is stopped once its
# first frame is saved.
LONG_RUN = 60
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
    launcher.run("--timing=instant", "-q", "-o", path / "shot%d.png", "-n", "3")


# The user's own files that examples name, made for them as they are named.
FIXTURES = {"clip.mp4": make_clip, "shots/": make_shots}


def readme_examples():
    """The README's code blocks (indented four or more), line by line; fenced blocks are
    text, not commands."""
    commands, fenced, in_block, after_blank, going_on = [], False, False, True, False
    for line in (ROOT / "README.md").read_text(encoding="utf-8").splitlines():
        if line.startswith("```"):
            fenced, in_block = not fenced, False
        elif not fenced and line.startswith("    ") and (in_block or after_blank):
            in_block = True
            if going_on:  # the line before ended in a backslash
                commands[-1] = commands[-1][:-1] + line.strip()
            else:
                commands.append(line.strip())
            going_on = line.endswith("\\")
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
    text = launcher.run("--help", text=True).stdout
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


def value_of(args, *names):
    """The value of the last of these options on the line, or None."""
    value = None
    for i, arg in enumerate(args):
        name, equals, given = arg.partition("=")
        if name in names:
            value = given if equals else args[i + 1] if i + 1 < len(args) else None
    return value


def source_of(args):
    return value_of(args, "--source")


def is_set_up(program):
    return any(program == s or (s.endswith("/") and program.startswith(s)) for s in SET_UP)


def first_file(args):
    """The first file a headless capture names."""
    number = int(value_of(args, "--start-number") or 1)
    pattern = value_of(args, "-o", "--output")
    named = re.sub(r"%(0?\d*)d", lambda m: f"{number:{m.group(1)}d}" if m.group(1) else str(number), pattern)
    return named.replace("%%", "%")


def hardware(args):
    """What the example needs that a test machine has not: a camera or stream, the real
    card, a display; None for nothing."""
    source = source_of(args) or ""
    # --list-sources looks for cameras on every network the machine has.
    if source.startswith(("genicam", "v4l2:", "/dev/")) or "://" in source or "--list-sources" in args:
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


class Examples(unittest.TestCase):
    def setUp(self):
        self.scratch = temp_dir(self, "framegrab-examples-")
        self.namespace = None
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
        (self.scratch / "build" / "src" / "framegrab").symlink_to(launcher.FRAMEGRAB)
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
        """Runs one example; 1 when it was run (as far as it can be), 0 when it is not run here."""
        words = shlex.split(step, comments=True)
        if not words:
            return 0
        if step.startswith("("):  # a subshell: each of its commands is known, or it is set-up
            programs = [part.split()[0] for part in re.split(r"[;|&]+", step.strip("() ")) if part.strip()]
            if any(is_set_up(p) for p in programs):
                return 0
            for program in programs:
                self.assertIn(program, TOOLS, f"{step}: a command this test does not know")
            return self.run_shell(step)
        sudo = words[0] == "sudo"
        program = words[1 if sudo else 0]
        if is_set_up(program):
            return 0
        if program not in FRAMEGRAB_NAMES:
            if any("://" in word for word in words[1:]):
                return 0  # it reads what framegrab serves, on another machine
            self.assertIn(program, TOOLS, f"{step}: a command this test does not know: run it, or name it set-up")
            # An export holds for the examples after it, as in the user's shell.
            return self.run_shell(step, exported=[w.split("=")[0] for w in words[1:]] if program == "export" else [])
        args = words[1 + sudo:]
        args = args[:args.index("|")] if "|" in args else args
        kind = hardware(args)
        if kind:
            self.run_up_to_opening(kind, program, args)
            return 1
        self.assertFalse(sudo, f"{step}: sudo for what needs no privilege")
        self.make_fixture(source_of(args))
        # A server listens where nobody else can reach it, and no two collide on a port.
        runner = self.network_namespace() if value_of(args, "--serve") else []
        if not {"-o", "--output", "-h", "--help", "-V", "--version"} & {a.split("=")[0] for a in args}:
            self.run_screens(step, runner)
        elif int(value_of(args, "-n", "--count") or 1) * float(value_of(args, "--interval") or 0) > LONG_RUN:
            self.run_until_the_first_file(step, first_file(args), runner)
        else:
            self.run_shell(step, runner)
        return 1

    def run_shell(self, step, runner=(), exported=()):
        done = subprocess.run([*runner, "bash", "-c", "set -o pipefail; " + step + ("; env -0" if exported else "")],
                              cwd=self.scratch, env=self.env, stdin=subprocess.DEVNULL, capture_output=True,
                              text=True, timeout=120)
        launcher.check_end(step, done.returncode, 0, done.stderr)
        after = dict(v.split("=", 1) for v in done.stdout.split("\0") if "=" in v) if exported else {}
        self.env.update({name: after[name] for name in exported})
        return 1

    def run_until_the_first_file(self, step, first, runner):
        """A long capture as printed, stopped with Ctrl-C once its first file is whole: it
        ends as Ctrl-C ends a capture, the file kept."""
        run = subprocess.Popen([*runner, "bash", "-c", step], cwd=self.scratch, env=self.env,
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                               text=True, start_new_session=True)
        self.addCleanup(lambda: run.poll() is not None or os.killpg(run.pid, signal.SIGKILL))
        deadline = time.monotonic() + 60
        while not (self.scratch / first).exists() and run.poll() is None and time.monotonic() < deadline:
            time.sleep(0.05)
        os.killpg(run.pid, signal.SIGINT)
        _, said = run.communicate(timeout=60)
        launcher.check_end(step, run.returncode, 128 + signal.SIGINT, said)
        self.assertTrue((self.scratch / first).is_file(), f"{step}: no {first}: {said}")

    def network_namespace(self):
        """The command that runs another in the test's network namespace, where only its
        loopback is up: nothing leaves the machine, and nothing collides with another test."""
        if self.namespace is None:
            self.namespace = net_namespace(self)
        return self.namespace.command([])

    def make_fixture(self, source):
        if source is None or source == "test" or (self.scratch / source).exists():
            return
        self.assertIn(source, FIXTURES, f"the example's source {source} is none of the user's files this test makes")
        FIXTURES[source](self.scratch / source)

    def run_screens(self, step, runner=()):
        """The screens as printed: the main screen, U saves a frame into C:/capture/, Q."""
        s = Session(self, "-c", step, binary="/bin/sh", cwd=self.scratch, env=self.env, runner=runner)
        s.wait_for(main_screen_shown, timeout=60, what=f"the main screen of {step}")
        s.keys("u")
        s.wait_for_text("Entrer les 3 premieres lettres", timeout=30)
        s.type("img")
        s.keys("Enter")
        s.wait_for_text("Enregistrement de l'image dans C:/capture/ terminée.", timeout=60)
        s.keys("q", "y")
        s.wait_for_exit(timeout=60)
        s.close()

    def run_up_to_opening(self, kind, program, args):
        env = dict(self.env)
        runner = []
        source = source_of(args) or ""
        if kind == "camera":
            runner = self.network_namespace()
            device = re.match(r"(?:v4l2:)?(/dev/[^,]*)", source)
            if device:  # the test camera answers for it, and no real device is touched
                runner += ["env", f"LD_PRELOAD={preload()}", f"FAKE_V4L2_DEVICE={device.group(1)}"]
        elif kind == "card":
            if not ISA_HARNESS:
                self.skipTest("the port-trapping harness is built on x86-64 Linux only")
            runner = [ISA_HARNESS]
        self.assertTrue(documentation_addresses(source), f"{source}: use 192.0.2.x, an address for examples")
        binary = shutil.which(program, path=self.env["PATH"]) if program == "framegrab" else self.scratch / program
        self.assertIsNotNone(binary, f"{program}: not on PATH")
        done = subprocess.run(launcher.command(*args, runner=runner, binary=binary), cwd=self.scratch, env=env,
                              stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=120)
        self.assertIsNone(launcher.sanitizer_report(done.stderr))
        said = done.stderr.strip().splitlines()[-1] if done.stderr.strip() else ""
        reached = tuple(m.format(source=source) for m in REACHED[kind])
        self.assertTrue(done.returncode == 0 or (done.returncode == 1 and said.startswith(reached)),
                        f"{program} {shlex.join(args)}: status {done.returncode}: {done.stderr}")


if __name__ == "__main__":
    unittest.main()
