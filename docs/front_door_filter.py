#!/usr/bin/env python3
# Doxygen's input filter for the front doors, which keeps every line where it is (for the warnings):
# - the opening /// comment describes the file (its subsystem): \file goes at the end of its last line;
# - a /// comment above a run of declarations of one function without a blank line between them (an
#   overload set, as the front doors write them; the operators count as one) documents each one: the
#   declarations after the first get it as a trailing ///< comment.
import re
import sys

path = sys.argv[1]
with open(path, encoding="utf-8") as source:
    lines = source.read().split("\n")

opening = 0
while opening < len(lines) and re.match(r"^\s*///(?!<)", lines[opening]):
    opening += 1
if opening > 0 and path.endswith(".h"):
    lines[opening - 1] += " \\file"


def end_of_statement(line):
    """The index just past the line's ';' outside texts and comments, or -1."""
    quote = None
    for index, character in enumerate(line):
        if quote:
            if character == quote and line[index - 1] != "\\":
                quote = None
        elif character in "\"'":
            quote = character
        elif line.startswith("//", index):
            return -1
        elif character == ";":
            return index + 1
    return -1


def function_name(line):
    """The name the line declares a function of ("operator" for every operator), or None."""
    if re.match(r"^[\w:<>,&*\s]*\boperator\b", line):
        return "operator"
    match = re.match(r"^[^(=]*?\b(\w+)\s*\(", line)
    return match.group(1) if match else None


comment = None  # the /// text that the current run of declarations shares
name = None  # the function the run declares
first = False  # the next declaration is the one the comment stands directly above
for number in range(opening, len(lines)):
    line = lines[number]
    doc = re.match(r"^///(?!<)\s?(.*)$", line)
    if doc:
        comment = doc.group(1).strip() if not first else comment + " " + doc.group(1).strip()
        first = True
    elif not line.strip() or line.lstrip().startswith("//") or line.startswith((" ", "}", "#", "namespace")):
        if not line.startswith(" ") or not line.strip():
            comment, first = None, False
    elif comment is not None:
        end = end_of_statement(line)
        if first:
            first, name = False, function_name(line)
        elif end > 0 and name is not None and function_name(line) == name and "///<" not in line:
            lines[number] = line[:end] + " ///< " + comment + line[end:]
        else:
            comment = None
        if end < 0:
            comment = None  # a body or a declaration over several lines ends the run
sys.stdout.write("\n".join(lines))
