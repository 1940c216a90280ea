#!/usr/bin/env python3
"""Says, after a ctest run, why each skipped test was skipped and which
Debian packages would let it run.

Usage: report_skips.py BUILD_DIR

CTest runs this after the tests (CTEST_CUSTOM_POST_TEST, written into the
build tree's CTestCustom.cmake by tests/CMakeLists.txt), because its own
summary names a skipped test but not the reason, which is in the test's
output. A test that skips for want of a tool prints a line starting with
"skipped:" or "Skipped:" that names the Debian package providing it; this
script finds those lines in the log of the run that just ended
(Testing/Temporary/LastTest.log.tmp while the run ends) and prints them
with the test's name.
It prints nothing when nothing was skipped and always exits 0: it reports,
it never changes the outcome of the run.
"""

import glob
import os
import re
import sys

TEST_HEADER = re.compile(r"^\d+/\d+ Test: (.+)$")
SKIP_LINE = re.compile(r"^[Ss]kipped: (.*)$")
PACKAGE = re.compile(r"Debian package ([a-z0-9][a-z0-9.+-]*)")


def latest_log(build_dir):
    """The log of the run that is ending: CTest writes it as LastTest.log.tmp
    (LastTest_<time>.log.tmp in dashboard mode) and gives it its final name
    only after this script has run; failing that, the newest finished log.
    None when there is none."""
    folder = os.path.join(build_dir, "Testing", "Temporary")
    for pattern in ("LastTest.log.tmp", "LastTest_*.log.tmp", "LastTest.log", "LastTest_*.log"):
        logs = glob.glob(os.path.join(folder, pattern))
        if logs:
            return max(logs, key=os.path.getmtime)
    return None


def skip_reasons(log_lines):
    """Yields (test, reason) for each skip line in a test's output."""
    test = None
    in_output = False
    for line in log_lines:
        header = TEST_HEADER.match(line)
        if header:
            test, in_output = header.group(1), False
        elif line == "Output:":
            in_output = True
        elif line == "<end of output>":
            in_output = False
        elif in_output and test is not None:
            skipped = SKIP_LINE.match(line)
            if skipped:
                yield test, skipped.group(1)


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[3], file=sys.stderr)
        return 0
    log = latest_log(sys.argv[1])
    if log is None:
        return 0
    with open(log, encoding="utf-8", errors="replace") as f:
        reasons = list(skip_reasons(f.read().splitlines()))
    if not reasons:
        return 0
    print("\nTests skipped for want of an optional tool:")
    packages = []
    for test, reason in reasons:
        print("  %s: %s" % (test, reason))
        for package in PACKAGE.findall(reason):
            if package not in packages:
                packages.append(package)
    if packages:
        print("To run them too, install them (as root: apt-get install %s) and run the tests again."
              % " ".join(packages))
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except Exception as error:  # a report must never fail the run it reports on
        print("report_skips: %s" % error, file=sys.stderr)
        sys.exit(0)
