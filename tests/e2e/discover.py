"""Prints, one a line, the tests of the window test modules named on the command line as
MODULE.CLASS.METHOD, so that CMake gives each its own CTest entry and CTest runs them side by
side: the longest window test, not the longest file, sets how long the suite takes."""

import importlib
import sys
import unittest

names = set()
for name in sys.argv[1:]:
    stack = [unittest.defaultTestLoader.loadTestsFromModule(importlib.import_module(name))]
    while stack:
        for test in stack.pop():
            if isinstance(test, unittest.TestSuite):
                stack.append(test)
            else:
                names.add(test.id())
print("\n".join(sorted(names)))
