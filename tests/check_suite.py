"""Fails when the suite itself could mislead: a test ctest lets run without a time limit, or
a file of tests that need root which ctest would report as passed when they all skipped.

Takes the build folder and the e2e folder. Run as root it also runs each such file as
another user and checks that ctest's skip pattern recognises what it prints.
"""
import json
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile

NOBODY = 65534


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


def main(build, e2e):
    tests = tests_of(build)
    faults = [f"{name}: no TIMEOUT" for name, p in sorted(tests.items()) if not p.get("TIMEOUT")]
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
