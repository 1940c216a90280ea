#!/usr/bin/env python3
"""Fails when a ctest run left any test out: skipped, not run, disabled,
failed, or passed while saying it skipped part of itself.

Usage: no_skipped_tests.py JUNIT_XML CTEST_OUTPUT

JUNIT_XML is what `ctest --output-junit` wrote, CTEST_OUTPUT what ctest
printed. Both are read, so that a change in one of CTest's formats cannot
turn the check into one that passes on anything: the report must hold at
least one test, and its count must be the one ctest printed. Run ctest with
--test-output-size-passed large enough that each test's whole output is in
the report, since the check reads it for skips inside a passing test.
Exits 0 when every test ran and passed, else 1.
"""

import re
import sys
import xml.etree.ElementTree as ElementTree

# What a test prints when it leaves out part of itself yet passes: our
# scripts' "skipped: WHY" lines (which go with exit status 77, so these are
# belt and braces), GoogleTest's GTEST_SKIP and Python's unittest skips.
INNER_SKIPS = (
    re.compile(r"^[Ss]kipped: ", re.M),
    re.compile(r"^\[  SKIPPED \]", re.M),
    re.compile(r"\bOK \(.*skipped=\d+"),
    re.compile(r"\bFAILED \(.*skipped=\d+"),
)

SUMMARY = re.compile(r"^\d+% tests passed, (\d+) tests? failed out of (\d+)$", re.M)
NOT_RUN = re.compile(r"\*\*\*(Skipped|Not Run)|^The following tests did not run:", re.M)


def main():
    if len(sys.argv) != 3:
        print(__doc__.strip().splitlines()[3], file=sys.stderr)
        return 2
    junit, ctest_output = sys.argv[1], sys.argv[2]
    problems = []

    suite = ElementTree.parse(junit).getroot()
    cases = list(suite.iter("testcase"))
    for name in ("failures", "disabled", "skipped"):
        if suite.get(name, "0") != "0":
            problems.append("the report counts %s %s" % (suite.get(name), name))
    for case in cases:
        name, status = case.get("name"), case.get("status")
        output = case.findtext("system-out") or ""
        if status != "run":
            skipped = case.find("skipped")
            why = skipped.get("message") if skipped is not None else status
            problems.append("%s was not run (%s): %s" % (name, why, output.strip()[-300:]))
        elif case.find("failure") is not None:
            problems.append("%s failed" % name)
        else:
            for pattern in INNER_SKIPS:
                found = pattern.search(output)
                if found:
                    line_start = output.rfind("\n", 0, found.start()) + 1
                    line_end = output.find("\n", found.end())
                    problems.append("%s passed but skipped part of itself: %s"
                                    % (name, output[line_start:line_end if line_end >= 0 else None]))
                    break

    with open(ctest_output, encoding="utf-8", errors="replace") as f:
        printed = f.read()
    summary = SUMMARY.findall(printed)
    if len(summary) != 1:
        problems.append("ctest's output has %d summary lines, not 1" % len(summary))
    else:
        failed, total = map(int, summary[0])
        if total != len(cases):
            problems.append("ctest ran %d tests, the report holds %d" % (total, len(cases)))
        if failed:
            problems.append("ctest reports %d failed" % failed)
    for found in NOT_RUN.finditer(printed):
        line_start = printed.rfind("\n", 0, found.start()) + 1
        problems.append("ctest's output: %s" % printed[line_start:printed.find("\n", found.end())])
    if not cases:
        problems.append("the report holds no test")

    for problem in problems:
        print("FAIL: %s" % problem)
    if problems:
        return 1
    print("no_skipped_tests: all %d tests ran and passed" % len(cases))
    return 0


if __name__ == "__main__":
    sys.exit(main())
