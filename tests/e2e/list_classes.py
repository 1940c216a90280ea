#!/usr/bin/env python3
"""Names the test classes of an end-to-end test file, one a line: every
class that unittest finds in it, as the file's own unittest.main() does when
given no test names, and that holds at least one test.

Usage: list_classes.py TEST_FILE

tests/CMakeLists.txt registers each class as a CTest entry of its own, which
runs the file with the class's name as unittest's test name: the name printed
is the one the class is reached by in the file. The file is imported, not
run, so that its options are not needed. Exits 1, naming why, when the file
cannot be imported or unittest would find no test in it, so that the suite
cannot lose a class or the whole file without a word.
"""

import importlib.util
import os
import sys
import unittest

# Importing the file must leave the source tree as it was.
sys.dont_write_bytecode = True


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[3], file=sys.stderr)
        return 2
    path = os.path.abspath(sys.argv[1])
    # The test files import their neighbours (oracle.py) by this path.
    sys.path.insert(0, os.path.dirname(path))
    name = os.path.splitext(os.path.basename(path))[0]
    spec = importlib.util.spec_from_file_location(name, path)
    module = importlib.util.module_from_spec(spec)
    sys.modules[name] = module
    spec.loader.exec_module(module)
    # A load_tests function would choose the tests itself, which no class
    # name given on the command line can follow.
    if hasattr(module, "load_tests"):
        print("list_classes: %s defines load_tests; its classes cannot be run one by one" % path,
              file=sys.stderr)
        return 1

    loader = unittest.TestLoader()
    classes = [attribute for attribute in dir(module)
               if isinstance(getattr(module, attribute), type)
               and issubclass(getattr(module, attribute), unittest.TestCase)
               and loader.loadTestsFromTestCase(getattr(module, attribute)).countTestCases() > 0]
    if not classes:
        print("list_classes: unittest finds no test in %s" % path, file=sys.stderr)
        return 1
    print("\n".join(classes))
    return 0


if __name__ == "__main__":
    sys.exit(main())
