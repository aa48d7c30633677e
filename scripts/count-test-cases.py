#!/usr/bin/env python3
"""Counts the test cases of a run from the result files the test programs wrote (one XML file a
program or shard) and prints one line: cases passed, failed and skipped. Names every skipped case,
since a case that skips tests nothing."""
import glob
import sys
import xml.etree.ElementTree as ET

folder = sys.argv[1] if len(sys.argv) > 1 else "build/test-results"
passed = failed = 0
skipped = []
for path in sorted(glob.glob(folder + "/*.xml")):
    try:
        root = ET.parse(path).getroot()
    except ET.ParseError as error:
        print(f"count-test-cases: {path} cannot be read: {error}", file=sys.stderr)
        failed += 1
        continue
    for case in root.iter("testcase"):
        if case.get("status") == "notrun":
            continue
        if case.find("failure") is not None:
            failed += 1
        elif case.get("result") == "skipped" or case.find("skipped") is not None:
            skipped.append(f"{case.get('classname')}.{case.get('name')}")
        else:
            passed += 1
for name in skipped:
    print(f"skipped: {name}")
print(f"Cases: {passed} passed, {failed} failed, {len(skipped)} skipped")
