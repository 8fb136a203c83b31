#!/usr/bin/env python3
"""A folder of its own for a benchmark, removed when the benchmark ends in any way, even
killed: a benchmark's files (clips, series, floors) never outlive it.

    bench/own_folder.py PARENT -- COMMAND [ARG ...]
        runs COMMAND with TMPDIR and FRAMEGRAB_BENCH_DIR naming a new folder in PARENT
        (-: the temporary folder, $TMPDIR or /tmp), removes the folder, and exits with
        COMMAND's status;
    bench/own_folder.py --remove-when-closed FOLDER
        removes FOLDER once its standard input ends: a shell script opens a pipe to it
        and holds the pipe until it exits (see side_by_side.sh's own_work_folder).

The remover leaves the benchmark's process group and session at once: a timeout that
kills the benchmark's whole group (ctest, timeout -s KILL) does not kill the remover.
"""
import os
import shutil
import subprocess
import sys
import tempfile


def remove_when_closed(folder: str) -> None:
    """Forks off a remover that outlives the caller, then returns in the caller."""
    if os.fork() != 0:
        return
    os.setsid()
    # Nothing of the caller's terminal or output: only the pipe whose end is the signal.
    devnull = os.open(os.devnull, os.O_RDWR)
    os.dup2(devnull, 1)
    os.dup2(devnull, 2)
    while os.read(0, 4096):
        pass
    shutil.rmtree(folder, ignore_errors=True)
    os._exit(0)


def main() -> int:
    if len(sys.argv) == 3 and sys.argv[1] == "--remove-when-closed":
        remove_when_closed(sys.argv[2])
        return 0
    if len(sys.argv) < 4 or sys.argv[2] != "--":
        print(__doc__.strip(), file=sys.stderr)
        return 2
    folder = tempfile.mkdtemp(prefix="framegrab-bench-", dir=None if sys.argv[1] == "-" else sys.argv[1])
    read_end, write_end = os.pipe()
    pid = os.fork()
    if pid == 0:
        os.close(write_end)
        os.dup2(read_end, 0)
        remove_when_closed(folder)
        os._exit(0)
    os.close(read_end)
    os.waitpid(pid, 0)  # the first fork only; the remover runs on, reading the pipe
    env = dict(os.environ, TMPDIR=folder, FRAMEGRAB_BENCH_DIR=folder)
    try:
        # close_fds keeps the pipe's end out of COMMAND: it is this process's end that counts.
        status = subprocess.run(sys.argv[3:], env=env, close_fds=True).returncode
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    return status if status >= 0 else 128 - status


if __name__ == "__main__":
    sys.exit(main())
