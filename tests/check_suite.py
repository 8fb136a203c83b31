"""Fails when the suite itself could mislead: a test ctest lets run without a time limit; a
file of tests that need root, or a network namespace, which ctest would report as passed
when they all skipped; a run of framegrab that does not go through the one launcher
(tests/e2e/launcher.py), which checks how every run ends; a fixed wait where a test should
wait for a state; a test's own deadline past the time ctest gives it.

Takes the build folder and the e2e folder (the interop and package tests beside it are read
too). Run as root it also runs each root-only file as another user and checks that ctest's
skip pattern recognises what it prints.
"""
import ast
import json
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile

NOBODY = 65534
# Calls that start a program from its argv.
LAUNCHING = {("subprocess", name) for name in ("run", "Popen", "call", "check_call", "check_output")} | \
            {("os", name) for name in ("system", "execv", "execve", "execvp", "execvpe", "execl", "execlp",
                                       "spawnv", "spawnve", "spawnvp", "posix_spawn", "posix_spawnp")} | \
            {("pty", "spawn")}
# Programs that read the binary's file without running it.
READERS = {"ldd", "readelf", "objdump", "nm"}
# unshare with -n (or -rn, --net): a network namespace; a mount namespace (-m) is no matter here.
NETWORK_UNSHARE = re.compile(r"""unshare\b(?:["',\s]+-[\w=-]+)*?["',\s]+(?:-[a-mo-z]*n\w*|--net)\b""")
# Longest a test may wait without waiting for something.
LONGEST_FIXED_WAIT = 0.25


def tests_of(build):
    listing = subprocess.run(["ctest", "--test-dir", build, "--show-only=json-v1"], check=True,
                             capture_output=True, text=True).stdout
    found = {}
    for test in json.loads(listing)["tests"]:
        properties = {p["name"]: p["value"] for p in test.get("properties", [])}
        found[test["name"]] = properties
    return found


def skip_patterns(properties):
    value = properties.get("SKIP_REGULAR_EXPRESSION", [])
    return [value] if isinstance(value, str) else value


def names(node):
    """Every name and attribute name under `node`."""
    for sub in ast.walk(node):
        if isinstance(sub, ast.Name):
            yield sub.id
        elif isinstance(sub, ast.Attribute):
            yield sub.attr


def called(call):
    """("module", "function") of a call written module.function(...), else None."""
    if isinstance(call.func, ast.Attribute) and isinstance(call.func.value, ast.Name):
        return call.func.value.id, call.func.attr
    return None


def number(node):
    return node.value if isinstance(node, ast.Constant) and isinstance(node.value, (int, float)) else None


def launch_faults(path, tree):
    """Runs of the binary that bypass the launcher, and reads of its path that could."""
    faults = []
    for node in ast.walk(tree):
        if isinstance(node, ast.Constant) and node.value == "FRAMEGRAB" and path.name != "launcher.py":
            faults.append(f"{path}:{node.lineno}: reads FRAMEGRAB itself: take launcher.FRAMEGRAB")
        if not isinstance(node, ast.Call) or called(node) not in LAUNCHING or "FRAMEGRAB" not in names(node):
            continue
        argv = node.args[0] if node.args else None
        first = argv.elts[0] if isinstance(argv, (ast.List, ast.Tuple)) and argv.elts else None
        if not (isinstance(first, ast.Constant) and first.value in READERS):
            faults.append(f"{path}:{node.lineno}: runs framegrab outside the launcher: use launcher.run, "
                          "launcher.Run or a tmux Session, which check how it ends")
    return faults


def wait_faults(path, tree, limit):
    """Fixed waits, and deadlines of the test's own past the `limit` ctest gives it."""
    faults = []
    for node in ast.walk(tree):
        if isinstance(node, ast.Call) and called(node) == ("time", "sleep") and node.args:
            seconds = number(node.args[0])
            if seconds is None or seconds > LONGEST_FIXED_WAIT:
                faults.append(f"{path}:{node.lineno}: sleeps {ast.unparse(node.args[0])} s: wait for the state "
                              "it stands for, or fail")
        if limit is None:
            continue
        if isinstance(node, ast.Call):
            for keyword in node.keywords:
                seconds = number(keyword.value)
                if keyword.arg == "timeout" and seconds is not None and seconds > limit:
                    faults.append(f"{path}:{node.lineno}: a {seconds} s timeout past ctest's {limit} s")
        if isinstance(node, ast.BinOp) and isinstance(node.op, ast.Add):
            sides = (node.left, node.right)
            clock = any(isinstance(side, ast.Call) and called(side) == ("time", "monotonic") for side in sides)
            seconds = max((number(side) or 0 for side in sides), default=0)
            if clock and seconds > limit:
                faults.append(f"{path}:{node.lineno}: a {seconds} s deadline past ctest's {limit} s")
    return faults


def namespace_faults(path, text, tests, e2e):
    """A file that starts Aravis's simulated camera, or makes a network namespace itself, must
    go through net_namespace, and ctest must report a file that does skipped where no
    namespace can be made."""
    uses_helper = "net_namespace" in text
    if ("arv-fake-gv-camera" in text or NETWORK_UNSHARE.search(text)) and not uses_helper and \
            path.name != "net_namespace.py":
        return [f"{path}: a simulated GigE camera or a namespace of its own outside net_namespace"]
    if not uses_helper or not path.name.startswith("test_"):
        return []
    sys.path.insert(0, str(e2e))
    from net_namespace import NEEDS
    skipped = f"... skipped '{NEEDS}: unshare: unshare failed: Operation not permitted'"
    patterns = skip_patterns(tests.get(f"e2e.{path.stem}", {}))
    if not any(re.search(p, skipped) for p in patterns):
        return [f"e2e.{path.stem}: skips without a network namespace but ctest has no skip pattern for it"]
    return []


def timeout_of(properties):
    try:
        return float(properties.get("TIMEOUT"))
    except (TypeError, ValueError):
        return None


def main(build, e2e):
    tests = tests_of(build)
    faults = [f"{name}: no TIMEOUT" for name, p in sorted(tests.items()) if not p.get("TIMEOUT")]
    folder = pathlib.Path(e2e)
    for path in sorted([*folder.glob("*.py"), *folder.glob("peers/*.py"), *folder.parent.glob("interop/*.py"),
                        *folder.parent.glob("package/*.py")]):
        text = path.read_text()
        tree = ast.parse(text, str(path))
        limit = timeout_of(tests.get(f"{path.parent.name}.{path.stem}", {}))
        faults += launch_faults(path, tree)
        faults += wait_faults(path, tree, limit)
        faults += namespace_faults(path, text, tests, e2e)
    for path in sorted(pathlib.Path(e2e).glob("test_*.py")):
        if "geteuid() == 0" not in path.read_text():
            continue
        name = f"e2e.{path.stem}"
        patterns = skip_patterns(tests.get(name, {}))
        if not patterns:
            faults.append(f"{name}: skips without root but ctest has no skip pattern for it")
            continue
        if os.geteuid() != 0 or shutil.which("setpriv") is None:
            continue
        # As another user every case skips: ctest must see that in the output.
        with tempfile.TemporaryDirectory(prefix="framegrab-suite-") as home:
            os.chown(home, NOBODY, NOBODY)
            env = dict(os.environ, HOME=home, PYTHONDONTWRITEBYTECODE="1", PYTHONPATH=str(e2e),
                       ISA_HARNESS=os.environ.get("ISA_HARNESS", "harness"))
            run = subprocess.run(["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups",
                                  sys.executable, "-m", "unittest", "-v", path.stem],
                                 cwd=e2e, env=env, capture_output=True, text=True, timeout=120)
        output = run.stdout + run.stderr
        if run.returncode != 0 or not any(re.search(p, output) for p in patterns):
            faults.append(f"{name}: as another user ctest would not report it skipped:\n{output}")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
