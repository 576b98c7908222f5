"""Prints, one a line, the test classes of the window test modules named on the command line
as MODULE.CLASS, so that CMake gives each class its own CTest entry and CTest runs them side
by side. A class counts when it has at least one test, its own or inherited."""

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
                names.add("%s.%s" % (type(test).__module__, type(test).__name__))
print("\n".join(sorted(names)))
