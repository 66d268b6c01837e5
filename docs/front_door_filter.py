#!/usr/bin/env python3
# Doxygen's input filter for the front doors: the opening /// comment of a front door describes the
# file (its subsystem), so it gets a \file command at the end of its last line, which keeps every line
# where it is for the warnings. Other files pass unchanged.
import re
import sys

with open(sys.argv[1], encoding="utf-8") as source:
    lines = source.read().split("\n")
opening = 0
while opening < len(lines) and re.match(r"^\s*///(?!<)", lines[opening]):
    opening += 1
if opening > 0 and sys.argv[1].endswith(".h"):
    lines[opening - 1] += " \\file"
sys.stdout.write("\n".join(lines))
