"""Fails when the CTest entries of this build's end-to-end tests are not
exactly one per test case that unittest finds (less the @line_paced ones
in the sanitizer build). Run with the ctest program's path and "sanitize"
or "normal"."""

import json
import os
import subprocess
import sys
import unittest

ctest, build_kind = sys.argv[1], sys.argv[2]
here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)


def cases(suite):
    for item in suite:
        if isinstance(item, unittest.TestSuite):
            yield from cases(item)
        else:
            yield item


expected = set()
for case in cases(unittest.defaultTestLoader.discover(here, pattern="test_*.py", top_level_dir=here)):
    if isinstance(case, unittest.loader._FailedTest):
        sys.exit(f"cannot load {case.id()}")
    method = getattr(case, case._testMethodName)
    if build_kind == "sanitize" and (getattr(method, "line_paced", False) or getattr(type(case), "line_paced", False)):
        continue
    expected.add("e2e_" + case.id().removeprefix("test_"))

listing = json.loads(subprocess.run([ctest, "--show-only=json-v1"], check=True, capture_output=True,
                                    text=True).stdout)
entries = {test["name"] for test in listing["tests"] if test["name"].startswith("e2e_")}
for name in sorted(expected - entries):
    print(f"{name}: a test case without an entry")
for name in sorted(entries - expected):
    print(f"{name}: an entry without its test case")
print(f"{len(entries)} end-to-end entries")
sys.exit(1 if expected != entries else 0)
