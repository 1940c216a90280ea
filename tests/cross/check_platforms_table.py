#!/usr/bin/env python3
"""The README's Platforms table is the one tests/cross/targets.tsv makes:
`bash tests/cross/run_cross.sh --readme` prints it, and the README must hold
that text, line for line and whole, in its Platforms section (other tables
there, such as that of the systems other than Linux, are its own).

Usage: check_platforms_table.py [SOURCE_DIR]   (default: this checkout)

Exits 0 when it does, 1 with the expected and the found lines when not.
"""

import os
import subprocess
import sys


def platforms_section(readme):
    """The lines of the README's "## Platforms" section."""
    lines = readme.splitlines()
    start = lines.index("## Platforms")
    end = next((i for i in range(start + 1, len(lines)) if lines[i].startswith("## ")), len(lines))
    return lines[start:end]


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(os.path.dirname(
        os.path.abspath(__file__))))
    expected = subprocess.run(["bash", os.path.join(root, "tests", "cross", "run_cross.sh"), "--readme"],
                              check=True, stdout=subprocess.PIPE, text=True).stdout.splitlines()
    with open(os.path.join(root, "README.md"), encoding="utf-8") as readme:
        section = platforms_section(readme.read())
    tables, table = [], []
    for line in section + [""]:
        if line.startswith("|"):
            table.append(line)
        elif table:
            tables.append(table)
            table = []
    if expected in tables:
        print("the README's Platforms table is the one tests/cross/targets.tsv makes (%d targets)"
              % (len(expected) - 2))
        return 0
    print("the README's Platforms table differs from the one tests/cross/targets.tsv makes;")
    print("put `bash tests/cross/run_cross.sh --readme` there. Expected:")
    print("\n".join("    " + line for line in expected))
    print("found the tables:")
    for found in tables:
        print("\n".join("    " + line for line in found))
        print()
    return 1


if __name__ == "__main__":
    sys.exit(main())
