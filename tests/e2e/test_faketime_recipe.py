#!/usr/bin/env python3
"""The README's recipe for reproducing a table, run as a user runs it: the
faketime wrapper (Debian package faketime) with an absolute time in UTC.

Usage: test_faketime_recipe.py --nubo PATH/TO/nubo [--nubo-seed PATH/TO/nubo-seed]

Everything else in the suite freezes the clock with the build's own library;
this is the one test of the way users do it. With --nubo-seed, the commands
that `nubo-seed of` prints are run too, as a user pastes them into a shell.
Exits 77 (skipped) when faketime is not installed, 1 when a run differs from
the model, else 0.
"""

import calendar
import os
import re
import shutil
import subprocess
import sys
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
# How nubo is run, shared with the benchmarks.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "harness"))
import oracle  # noqa: E402
from nubo_runs import base_env, exit_skipped  # noqa: E402

# The README's clock readings, and the worked example's arguments.
CLOCKS = ("2011-07-15 08:53:20", "2011-07-15 08:53:21")
ARGS = "3 0 100 0 100 0 100 -10 10 -10 10 -10 10 1 200".split()

TIMEOUT = 60
# The wrapper names a semaphore in /dev/shm after its pid and refuses to run
# when a killed run left one of that name behind; another pid gets past it.
STALE_SEMAPHORE = b"sem_open: File exists"
TRIES = 3


def seed_of(clock):
    """The seed nubo takes from `clock` (UTC): seconds since 1970 modulo 65536."""
    return calendar.timegm(time.strptime(clock, "%Y-%m-%d %H:%M:%S")) % 65536


def remove_stale_semaphores():
    """Removes what killed faketime runs left in /dev/shm: the semaphore and
    the shared memory named after a pid that no process has now. A later run
    given that pid would otherwise refuse to start, and the pids of such
    leftovers come in runs, so retrying alone may meet several in a row."""
    try:
        names = os.listdir("/dev/shm")
    except OSError:
        return
    for name in names:
        match = re.fullmatch(r"(?:sem\.faketime_sem_|faketime_shm_)(\d+)", name)
        if match is None or os.path.exists("/proc/%s" % match.group(1)):
            continue
        try:
            os.remove(os.path.join("/dev/shm", name))
        except OSError:
            pass  # another user's, or gone already


def run_recipe(nubo_dir, clock):
    return run_command(nubo_dir, "TZ=UTC faketime -f '%s' nubo %s" % (clock, " ".join(ARGS)))


def run_command(nubo_dir, command):
    env = base_env()
    env["PATH"] = nubo_dir + os.pathsep + env.get("PATH", "")
    for _ in range(TRIES):
        remove_stale_semaphores()
        result = subprocess.run(["bash", "-c", command], env=env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=TIMEOUT)
        if STALE_SEMAPHORE not in result.stderr:
            break
        print("note: faketime is blocked by a stale semaphore in /dev/shm; trying again")
    return command, result


# Seeds whose tables nubo-seed finds and whose printed commands are run,
# with arguments that a shell must be given in quotes.
SEED_CASES = ((0, ARGS), (1, ARGS), (40000, ["4", " 0", "100", "0", "1'0", "0", "100", "-10", "10",
                                             "-10", "10", "-10", "10", "1", "200"]))


def check_printed_commands(nubo, nubo_seed):
    """Runs `nubo-seed of` on the table of each of SEED_CASES and the
    command it prints for that seed; returns the failures."""
    failures = 0
    for seed, args in SEED_CASES:
        table = oracle.expected_stdout(seed, args)
        found = subprocess.run([nubo_seed, "of", "-"] + args, input=table, env=base_env(),
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=TIMEOUT)
        lines = [line for line in found.stdout.decode().splitlines() if line.split(" ")[0] == str(seed)]
        if found.returncode != 0 or len(lines) != 1:
            print("FAIL: nubo-seed of finds no seed %d: %r" % (seed, (found.stdout, found.stderr)))
            failures += 1
            continue
        command = lines[0].split(" ", 2)[2]
        _, result = run_command(os.path.dirname(nubo), command)
        got = (result.stdout, result.stderr, result.returncode)
        if got == (table, b"", 0):
            print("ok: %s: seed %d, as nubo-seed printed it" % (command, seed))
        else:
            print("FAIL: %s\n  expected %r\n  got      %r" % (command, (table, b"", 0), got))
            failures += 1
    return failures


def main():
    options = dict(zip(sys.argv[1::2], sys.argv[2::2]))
    if len(sys.argv) % 2 != 1 or "--nubo" not in options or set(options) - {"--nubo", "--nubo-seed"}:
        print(__doc__.strip().splitlines()[3], file=sys.stderr)
        return 2
    nubo = os.path.abspath(options["--nubo"])
    if shutil.which("faketime") is None:
        exit_skipped("faketime", "faketime")
    if seed_of(CLOCKS[0]) != 0:
        print("FAIL: %s is not a reading of seed 0" % CLOCKS[0])
        return 1
    failures = 0
    for clock in CLOCKS:
        command, result = run_recipe(os.path.dirname(nubo), clock)
        expected = oracle.run(seed_of(clock), ARGS)
        got = (result.stdout, result.stderr, result.returncode)
        if got == expected:
            print("ok: %s: seed %d" % (command, seed_of(clock)))
        else:
            print("FAIL: %s\n  expected %r\n  got      %r" % (command, expected, got))
            failures += 1
    if "--nubo-seed" in options:
        failures += check_printed_commands(nubo, os.path.abspath(options["--nubo-seed"]))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
