#!/usr/bin/env python3
"""Lists every test that CTest skipped, with the reason the test gave, from
the JUnit files `ctest --output-junit` wrote: the test command ends with it,
so that nothing skipped passes unseen."""
import re
import sys
import xml.etree.ElementTree as ElementTree


def reason(case):
    said = case.findtext("system-out") or ""
    # GoogleTest's GTEST_SKIP(): "file:line: Skipped" and the message below it.
    found = re.search(r": Skipped\n(.+)", said)
    if not found:
        found = re.search(r"^SKIPPED: (.+)$", said, re.MULTILINE)  # the test scripts' own line
    if found:
        return found.group(1).strip()
    skipped = case.find("skipped")
    return skipped.get("message", "no reason given") if skipped is not None else "no reason given"


skipped = []
for path in sys.argv[1:]:
    try:
        cases = ElementTree.parse(path).getroot().iter("testcase")
    except (OSError, ElementTree.ParseError):
        continue  # that suite did not run
    skipped += [(case.get("name"), reason(case)) for case in cases if case.find("skipped") is not None]
print(f"== {len(skipped)} tests skipped" + (":" if skipped else ""))
for name, why in skipped:
    print(f"  {name}: {why}")
