"""How the benchmark scripts build what they measure: commands run one
after another, each echoed, with its output shown only when it fails."""

import os
import subprocess
import sys

# Jobs for the builds: every processor, up to 8.
BUILD_JOBS = str(min(8, os.cpu_count() or 1))


def run_build_steps(steps, indent=""):
    """Runs each command of steps after echoing it behind indent; stops at
    the first that fails, whose output it shows. Returns that one's status,
    or 0 when all passed."""
    for step in steps:
        print(indent + "$ " + " ".join(step), flush=True)
        result = subprocess.run(step, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT)
        if result.returncode != 0:
            sys.stdout.write(result.stdout.decode(errors="replace"))
            return result.returncode
    return 0
