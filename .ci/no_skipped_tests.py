#!/usr/bin/env python3
"""Fails when a ctest run left any test out: skipped, not run, disabled,
failed, or passed while saying it skipped part of itself.

Usage: no_skipped_tests.py [--expect-skipped TEST]... JUNIT_XML CTEST_OUTPUT

JUNIT_XML is what `ctest --output-junit` wrote, CTEST_OUTPUT what ctest
printed. Both are read, so that a change in one of CTest's formats cannot
turn the check into one that passes on anything: the report must hold at
least one test, and its count must be the one ctest printed. Run ctest with
--test-output-size-passed large enough that each test's whole output is in
the report, since the check reads it for skips inside a passing test.

Each TEST given with --expect-skipped is one that the build cannot run by
its nature (the vector entry finder's test in a build of the portable
fallbacks): it must be in the report and skipped, and it is the only test
that may be.
Exits 0 when every test ran and passed, or was an expected skip; else 1.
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
# A test's line in ctest's progress ("12/40 Test #12: NAME ....***Skipped")
# and in its closing list of tests that did not run ("\t 12 - NAME (Skipped)").
PROGRESS_NAME = re.compile(r"Test +#\d+: (\S+) ")
LISTED = re.compile(r"^\s*\d+ - (\S+) \((.*)\)$")


def read_arguments(arguments):
    """(expected skips, junit, ctest output) from the command line, or None."""
    expected = set()
    while len(arguments) >= 2 and arguments[0] == "--expect-skipped":
        expected.add(arguments[1])
        arguments = arguments[2:]
    if len(arguments) != 2 or arguments[0].startswith("--"):
        return None
    return expected, arguments[0], arguments[1]


def expected_not_run(printed, found, expected):
    """Whether the ctest output's not-run line at `found` is about tests of
    `expected` only, each of them skipped."""
    line_start = printed.rfind("\n", 0, found.start()) + 1
    line_end = printed.find("\n", found.end())
    line = printed[line_start:line_end if line_end >= 0 else None]
    if found.group(1) is not None:
        name = PROGRESS_NAME.search(line)
        return found.group(1) == "Skipped" and name is not None and name.group(1) in expected
    listed = printed[line_end + 1:].split("\n\n", 1)[0].splitlines() if line_end >= 0 else []
    entries = [LISTED.match(entry) for entry in listed]
    return bool(entries) and all(entry is not None and entry.group(1) in expected and entry.group(2) == "Skipped"
                                 for entry in entries)


def main():
    arguments = read_arguments(sys.argv[1:])
    if arguments is None:
        print(__doc__.strip().splitlines()[3], file=sys.stderr)
        return 2
    expected, junit, ctest_output = arguments
    problems = []

    suite = ElementTree.parse(junit).getroot()
    cases = list(suite.iter("testcase"))
    for name in ("failures", "disabled"):
        if suite.get(name, "0") != "0":
            problems.append("the report counts %s %s" % (suite.get(name), name))
    if suite.get("skipped", "0") != str(len(expected)):
        problems.append("the report counts %s skipped, where %d may be"
                        % (suite.get("skipped", "0"), len(expected)))
    for name in sorted(expected - {case.get("name") for case in cases}):
        problems.append("%s, expected to be skipped, is not in the report" % name)
    for case in cases:
        name, status = case.get("name"), case.get("status")
        output = case.findtext("system-out") or ""
        skipped = case.find("skipped")
        if name in expected:
            if status != "notrun" or skipped is None:
                problems.append("%s was expected to be skipped, but its status is %s" % (name, status))
        elif status != "run":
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
        if expected_not_run(printed, found, expected):
            continue
        line_start = printed.rfind("\n", 0, found.start()) + 1
        problems.append("ctest's output: %s" % printed[line_start:printed.find("\n", found.end())])
    if not cases:
        problems.append("the report holds no test")

    for problem in problems:
        print("FAIL: %s" % problem)
    if problems:
        return 1
    if expected:
        print("no_skipped_tests: all %d tests ran and passed but %s, skipped as expected"
              % (len(cases) - len(expected), ", ".join(sorted(expected))))
    else:
        print("no_skipped_tests: all %d tests ran and passed" % len(cases))
    return 0


if __name__ == "__main__":
    sys.exit(main())
