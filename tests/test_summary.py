#!/usr/bin/env python3
"""Lists every test that CTest skipped, with the reason the test gave, and
every test that failed, from the JUnit files `ctest --output-junit` wrote:
the test command ends with it, so that nothing skipped passes unseen and
no failure of one suite hides among another's output."""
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
failed = []
for path in sys.argv[1:]:
    try:
        cases = ElementTree.parse(path).getroot().iter("testcase")
    except (OSError, ElementTree.ParseError):
        continue  # that suite did not run
    for case in cases:
        if case.find("skipped") is not None:
            skipped.append((case.get("name"), reason(case)))
        elif case.find("failure") is not None or case.get("status") == "fail":
            failed.append((case.get("name"), path))
print(f"== {len(skipped)} tests skipped" + (":" if skipped else ""))
for name, why in skipped:
    print(f"  {name}: {why}")
if failed:
    print(f"== {len(failed)} tests failed:")
    for name, path in failed:
        print(f"  {name} (in {path})")
