#!/usr/bin/env python3
"""Says where the test command's time went, each part's wall time (from
the file --parts names: PART BEGAN ENDED lines, in seconds since the command
started) and the slowest tests; then lists every test that CTest skipped,
with the reason the test gave, and every test that failed, from the JUnit
files `ctest --output-junit` wrote: the test command ends with it, so that
the next cost is easy to see, nothing skipped passes unseen and no failure
of one suite hides among another's output.

Usage: test_summary.py [--parts FILE] JUNIT_FILE..."""
import os
import re
import sys
import xml.etree.ElementTree as ElementTree

SLOWEST_SHOWN = 10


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


def parts_taken(path):
    """(part, seconds, began, ended) for each line of the parts file."""
    try:
        with open(path) as lines:
            rows = [line.rstrip("\n").split("\t") for line in lines if line.strip()]
    except OSError:
        return []
    return [(name, int(ended) - int(began), int(began), int(ended)) for name, began, ended in rows]


arguments = sys.argv[1:]
parts_file = None
if arguments[:1] == ["--parts"]:
    parts_file, arguments = arguments[1], arguments[2:]

skipped = []
failed = []
timed = []
for path in arguments:
    try:
        cases = list(ElementTree.parse(path).getroot().iter("testcase"))
    except (OSError, ElementTree.ParseError):
        continue  # that suite did not run
    for case in cases:
        if case.get("time"):
            timed.append((float(case.get("time")), case.get("name"), path))
        if case.find("skipped") is not None:
            skipped.append((case.get("name"), reason(case)))
        elif case.find("failure") is not None or case.get("status") == "fail":
            failed.append((case.get("name"), path))
parts = parts_taken(parts_file) if parts_file else []
if parts:
    print("== where the time went, in seconds since the command began:")
    for name, seconds, began, ended in parts:
        print(f"  {name}: {seconds} s ({began}-{ended})")
if timed:
    print(f"== the {min(SLOWEST_SHOWN, len(timed))} slowest tests:")
    # A test of the same name runs in more than one suite (the soak): each
    # is named with the folder its suite wrote its file in.
    for seconds, name, path in sorted(timed, key=lambda t: -t[0])[:SLOWEST_SHOWN]:
        print(f"  {seconds:7.1f} s  {name} ({os.path.basename(os.path.dirname(os.path.abspath(path)))})")
print(f"== {len(skipped)} tests skipped" + (":" if skipped else ""))
for name, why in skipped:
    print(f"  {name}: {why}")
if failed:
    print(f"== {len(failed)} tests failed:")
    for name, path in failed:
        print(f"  {name} (in {path})")
