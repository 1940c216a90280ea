"""The byte-for-byte check of nubo against nubo_reference, the printf
build of the same draw: stdout, stderr and exit status under a frozen
clock, over the argument sets and seeds of harness/argument_sets.py.
"""

import hashlib
import os
import subprocess
import sys
import tempfile

from argument_sets import SEED0_WORKLOAD_3, WORKLOAD_RANGES, identity_sets
from nubo_runs import frozen_clock_env, make_args


def fingerprint(program, args, env, stdout_path=None):
    """Runs program; returns (sha256 of stdout, its length, stderr, status).
    With stdout_path the output goes to that file instead (such as
    /dev/full) and the hash is of nothing."""
    digest = hashlib.sha256()
    length = 0
    with tempfile.TemporaryFile() as err:
        if stdout_path is None:
            proc = subprocess.Popen([program] + args, env=env, stdin=subprocess.DEVNULL,
                                    stdout=subprocess.PIPE, stderr=err)
            while True:
                chunk = proc.stdout.read(1 << 20)
                if not chunk:
                    break
                digest.update(chunk)
                length += len(chunk)
            proc.stdout.close()
        else:
            with open(stdout_path, "wb") as out:
                proc = subprocess.Popen([program] + args, env=env, stdin=subprocess.DEVNULL,
                                        stdout=out, stderr=err)
        status = proc.wait()
        err.seek(0)
        return digest.hexdigest(), length, err.read(), status


def check_identity(nubo, reference, clock_lib, quick, figures):
    print("6 identity: nubo against nubo_reference under a frozen clock", flush=True)
    if not os.path.isfile(clock_lib):
        print("    FAIL  no frozen clock library %s" % clock_lib)
        figures.add_failure(6, "identity", "no frozen clock library")
        return False

    passed, failed = 0, 0
    seed0 = fingerprint(nubo, make_args(3, WORKLOAD_RANGES), frozen_clock_env(clock_lib, 0))
    known = hashlib.sha256(SEED0_WORKLOAD_3).hexdigest()
    if seed0[0] == known and seed0[3] == 0:
        passed += 1
        print("    PASS  frozen clock: nubo 3 W at seed 0 is the README's worked example")
    else:
        failed += 1
        print("    FAIL  frozen clock: nubo 3 W at seed 0 is not the README's worked example"
              " (status %d, %d bytes)" % (seed0[3], seed0[1]))

    for name, args, seeds, stdout_path in identity_sets(quick):
        for seed in seeds:
            env = frozen_clock_env(clock_lib, seed)
            ours = fingerprint(nubo, args, env, stdout_path)
            theirs = fingerprint(reference, args, env, stdout_path)
            label = "%-24s seed %5d" % (name, seed)
            if ours == theirs:
                passed += 1
                print("    PASS  %s  %s  %9d bytes  status %d" % (label, ours[0][:16], ours[1], ours[3]))
                continue
            failed += 1
            print("    FAIL  %s" % label)
            if ours[:2] != theirs[:2]:
                print("          stdout  nubo %s %d bytes, reference %s %d bytes"
                      % (ours[0][:16], ours[1], theirs[0][:16], theirs[1]))
            if ours[2] != theirs[2]:
                print("          stderr  nubo %r, reference %r" % (ours[2][:200], theirs[2][:200]))
            if ours[3] != theirs[3]:
                print("          status  nubo %d, reference %d" % (ours[3], theirs[3]))
        sys.stdout.flush()

    text = "%d of %d sets x seeds identical" % (passed, passed + failed)
    if failed:
        figures.add_failure(6, "identity", text)
    else:
        figures.add(6, "identity", text, "goal: all", True)
    return failed == 0
