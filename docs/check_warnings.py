#!/usr/bin/env python3
# Judges Doxygen's warnings about the front doors (its WARN_LOGFILE): every warning fails the reference
# but one kind, a member of a value type (a field or method of a class or struct) without its own
# comment, which is counted and listed in the file; an operation, constant or type without its ///
# comment, or a comment Doxygen cannot read, fails. Exits 1 on a failing warning.
#   check_warnings.py WARNINGS_FILE
import re
import sys

MAX_BYTES = 8 << 20
STARTS = re.compile(r"^\S.*?:\d+: (warning|error): ")
MEMBER_OF_VALUE_TYPE = re.compile(r"Member .* \(\w+\) of (class|struct) \S+ is not documented\.$")

with open(sys.argv[1], encoding="utf-8", errors="replace") as log:
    text = log.read(MAX_BYTES)
warnings = []
for line in text.splitlines():
    if STARTS.match(line) or not warnings:
        warnings.append(line)
    else:
        warnings[-1] += "\n" + line
warnings = [warning for warning in warnings if warning.strip()]
failing = [warning for warning in warnings if not MEMBER_OF_VALUE_TYPE.search(warning.splitlines()[0])]
tolerated = len(warnings) - len(failing)
for warning in failing:
    print(warning)
if tolerated:
    print(f"docs: {tolerated} member(s) of value types have no comment of their own (listed in {sys.argv[1]})")
if failing:
    print(f"docs: {len(failing)} warning(s) about the front doors: every operation, constant and type needs "
          "its /// comment", file=sys.stderr)
    sys.exit(1)
