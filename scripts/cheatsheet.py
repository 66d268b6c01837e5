#!/usr/bin/env python3
# Writes the runtime's cheat sheet (docs/cheatsheet.md): every operation and value type of the front
# doors (runtime/<folder>/<folder>.h, the platform layer's own header aside) with the one-line ///
# comment above it, grouped by subsystem in the order of the layers, bottom up, each after its front
# door's opening comment (paragraphs and lists kept), and under input the table of scan codes made
# from the platform layer's own table (runtime/platform/scan_codes.cpp). The reference that Doxygen
# builds (docs/) reads the same comments and the same table, so the two cannot disagree.
#   cheatsheet.py [--root DIR]                  prints the cheat sheet
#   cheatsheet.py [--root DIR] --check F        exits 1, with a diff, when F is not what it would print
#   cheatsheet.py [--root DIR] --scan-codes F   writes the table as the reference's part of input.h
import argparse
import difflib
import pathlib
import re
import sys

# Bottom up, as the layers stack (scripts/check-layers.py); the platform layer has no front door.
FOLDERS = ["base", "values", "files", "image", "gfx", "input", "audio", "net", "pathfind", "app"]
MAX_HEADER_BYTES = 1 << 20

DOC = re.compile(r"^\s*///(?!<)\s?(.*)$")
ATTRIBUTE = re.compile(r"__attribute__\s*\(\((?:[^()]|\([^()]*\))*\)\)")
NAMESPACE = re.compile(r"^\s*(inline\s+)?namespace\b[^;{]*\{")


def opening_comment(lines):
    """The file's opening comment (// or ///) as Markdown blocks: its paragraphs (split by an empty
    comment line) and list items ("- " lines, continued by indented lines); and the lines it takes."""
    blocks, count = [], 0
    for line in lines:
        match = re.match(r"^\s*///?(?!<)(\s?)(.*)$", line)
        if not match:
            break
        count += 1
        text = match.group(2)
        if not text.strip():
            blocks.append(None)
        elif text.startswith("- "):
            blocks.append("- " + text[2:].strip())
        elif blocks and blocks[-1] is not None and (blocks[-1][:2] != "- " or text.startswith(" ")):
            blocks[-1] += " " + text.strip()
        else:
            blocks.append(text.strip())
    out = []
    for block in blocks:
        if block is None:
            if out and out[-1] != "":
                out.append("")
        elif out and out[-1] != "" and not (block.startswith("- ") and out[-1].startswith("- ")):
            out += ["", block]
        else:
            out.append(block)
    while out and out[-1] == "":
        out.pop()
    return out, count


def code_of(line):
    """The line without its // comment, and the same with every text literal emptied."""
    code, bare, quote, index = [], [], None, 0
    while index < len(line):
        character = line[index]
        if quote:
            code.append(character)
            if character == "\\":
                code.append(line[index + 1:index + 2])
                index += 1
            elif character == quote:
                quote = None
                bare.append(character)
        elif line.startswith("//", index):
            break
        else:
            code.append(character)
            bare.append(character)
            if character in "\"'":
                quote = character
        index += 1
    return "".join(code), "".join(bare)


def declaration_text(lines):
    """One declaration on one line: up to its ";" or the "{" of its body or initialiser (a "{" inside
    the parentheses is a default argument's), blanks squeezed."""
    out, quote, escaped, parentheses = [], None, False, 0
    for character in " ".join(code_of(line)[0] for line in lines):
        if quote:
            quote = None if character == quote and not escaped else quote
            escaped = character == "\\" and not escaped
        elif character in "\"'":
            quote = character
        elif character in "([":
            parentheses += 1
        elif character in ")]":
            parentheses -= 1
        elif character in ";{" and parentheses == 0:
            break
        out.append(character)
    text = squeeze(ATTRIBUTE.sub("", "".join(out)))
    return text[:-1].rstrip() if text.endswith("=") else text


def squeeze(text):
    text = re.sub(r"\s+", " ", text).strip()
    return text.replace(" ,", ",").replace("( ", "(").replace(" )", ")")


def entries(lines):
    """(declaration, comment) for each /// block at namespace level followed by a declaration; lines
    as they follow the file's opening comment."""
    depth = 0  # braces open at namespace level or deeper, namespaces not counted
    comment, pending = [], None
    for line in lines:
        _, code = code_of(line)
        doc = DOC.match(line)
        if pending is not None:
            pending.append(line)
            if ";" in code or "{" in code:
                yield declaration_text(pending), " ".join(comment)
                comment, pending = [], None
            else:
                continue
        elif doc and depth == 0:
            comment.append(doc.group(1).strip())
            continue
        elif comment and depth == 0 and code.strip():
            if ";" in code or "{" in code:
                yield declaration_text([line]), " ".join(comment)
                comment = []
            else:
                pending = [line]
                continue
        elif code.strip():
            comment = []
        if code.lstrip().startswith("#"):
            continue
        if NAMESPACE.match(code):
            continue
        if re.match(r"^\s*\}\s*//\s*namespace", line) or (code.strip() == "}" and depth == 0):
            continue
        depth += code.count("{") - code.count("}")


def cheat_sheet(root):
    out = ["# Kelvane cheat sheet", "",
           "Every operation of the runtime's front doors with its one-line comment, grouped by subsystem",
           "from the bottom layer up, each subsystem after its notes, and under input the scan code of every",
           "key. Generated by `scripts/cheatsheet.py` from the headers' `///` comments and the runtime's",
           "table of scan codes (the same as the HTML reference, `cmake --build build --target docs`); do not",
           "edit it by hand: `scripts/cheatsheet.py > docs/cheatsheet.md`.", ""]
    for folder in FOLDERS:
        header = root / "runtime" / folder / f"{folder}.h"
        if not header.is_file():
            continue
        if header.stat().st_size > MAX_HEADER_BYTES:
            sys.exit(f"cheatsheet: {header} is larger than {MAX_HEADER_BYTES} bytes")
        lines = header.read_text(encoding="utf-8").splitlines()
        out += [f"## {folder}", "", f"`#include \"runtime/{folder}/{folder}.h\"`"]
        summary, length = opening_comment(lines)
        if summary:
            out += [""] + summary
        out.append("")
        for declaration, comment in entries(lines[length:]):
            out.append(f"- `{declaration}`: {comment}" if comment else f"- `{declaration}`")
        out.append("")
        if folder == "input":
            out += ["### Scan codes", "", SCAN_CODES_INTRO, ""] + scan_code_table(root) + [""]
    return "\n".join(out).rstrip("\n") + "\n"


# ---- Scan codes -------------------------------------------------------------------------------------

SCAN_CODES_SOURCE = pathlib.Path("runtime") / "platform" / "scan_codes.cpp"
SCAN_CODES_INTRO = ("Every key KeyState knows, by the code it takes (the key's place on a PC keyboard, named as on a "
                    "US keyboard: on a German one code 21 is the key marked Z); any other key reads 0.")
PAIR = re.compile(r"\{\s*SDL_SCANCODE_(\w+)\s*,\s*(\d+)\s*\}")
# The keys whose SDL name does not read as the key's label. Letters, digits and F1 to F24 read as they
# are; KP_ is the numeric keypad.
KEY_NAMES = {
    "ESCAPE": "Escape", "MINUS": "- (minus)", "EQUALS": "= (equals)", "BACKSPACE": "Backspace", "TAB": "Tab",
    "LEFTBRACKET": "[ (left bracket)", "RIGHTBRACKET": "] (right bracket)", "RETURN": "Enter",
    "LCTRL": "left Ctrl", "RCTRL": "right Ctrl", "SEMICOLON": "; (semicolon)", "APOSTROPHE": "' (apostrophe)",
    "GRAVE": "grave accent (left of 1)", "LSHIFT": "left Shift", "RSHIFT": "right Shift",
    "BACKSLASH": "backslash", "COMMA": ", (comma)", "PERIOD": ". (full stop)", "SLASH": "/ (slash)",
    "LALT": "left Alt", "RALT": "right Alt (AltGr)", "SPACE": "Space", "CAPSLOCK": "Caps Lock",
    "NUMLOCKCLEAR": "Num Lock", "SCROLLLOCK": "Scroll Lock",
    "NONUSBACKSLASH": "the key between left Shift and Z of ISO keyboards",
    "INTERNATIONAL1": "International 1 (Japanese Ro)", "INTERNATIONAL2": "International 2 (Japanese Katakana/Hiragana)",
    "INTERNATIONAL3": "International 3 (Yen)", "INTERNATIONAL4": "International 4 (Japanese Henkan)",
    "INTERNATIONAL5": "International 5 (Japanese Muhenkan)",
    "KP_MULTIPLY": "keypad multiply", "KP_MINUS": "keypad minus", "KP_PLUS": "keypad plus",
    "KP_PERIOD": "keypad decimal point", "KP_ENTER": "keypad Enter", "KP_DIVIDE": "keypad divide",
    "KP_EQUALS": "keypad equals", "KP_COMMA": "keypad comma",
    "PRINTSCREEN": "Print Screen", "PAUSE": "Pause", "HOME": "Home", "END": "End", "PAGEUP": "Page Up",
    "PAGEDOWN": "Page Down", "INSERT": "Insert", "DELETE": "Delete", "UP": "Up arrow", "DOWN": "Down arrow",
    "LEFT": "Left arrow", "RIGHT": "Right arrow", "LGUI": "left Windows (GUI)", "RGUI": "right Windows (GUI)",
    "APPLICATION": "Menu (application)", "POWER": "Power", "SLEEP": "Sleep",
    "AUDIOPREV": "media previous track", "AUDIONEXT": "media next track", "AUDIOPLAY": "media play/pause",
    "AUDIOSTOP": "media stop", "MUTE": "mute", "VOLUMEDOWN": "volume down", "VOLUMEUP": "volume up",
    "MEDIASELECT": "media select",
    "CALCULATOR": "calculator", "COMPUTER": "my computer", "MAIL": "mail",
    "AC_HOME": "browser home", "AC_SEARCH": "browser search", "AC_BOOKMARKS": "browser favourites",
    "AC_REFRESH": "browser refresh", "AC_STOP": "browser stop", "AC_FORWARD": "browser forward",
    "AC_BACK": "browser back",
}


def key_name(sdl):
    """The label of the key SDL calls SDL_SCANCODE_<sdl>."""
    if sdl in KEY_NAMES:
        return KEY_NAMES[sdl]
    if re.fullmatch(r"[A-Z0-9]|F[1-9]|F1[0-9]|F2[0-4]", sdl):
        return sdl
    if re.fullmatch(r"KP_[0-9]", sdl):
        return "keypad " + sdl[3:]
    sys.exit(f"cheatsheet: no name for the key SDL_SCANCODE_{sdl} of {SCAN_CODES_SOURCE}: add it to KEY_NAMES")


def scan_codes(root):
    """(code, key name) of every key of the platform layer's table, by code."""
    path = root / SCAN_CODES_SOURCE
    if not path.is_file() or path.stat().st_size > MAX_HEADER_BYTES:
        sys.exit(f"cheatsheet: no scan-code table in {path}")
    pairs = PAIR.findall(path.read_text(encoding="utf-8"))
    if not pairs:
        sys.exit(f"cheatsheet: {path} holds no {{SDL_SCANCODE_..., code}} pairs")
    return sorted((int(code), key_name(sdl)) for sdl, code in pairs)


def scan_code_table(root):
    """The scan codes as a Markdown table of two pairs of columns, read down the left pair first."""
    rows = scan_codes(root)
    half = (len(rows) + 1) // 2
    table = ["| code | key | code | key |", "| ---: | --- | ---: | --- |"]
    for left, right in zip(rows[:half], rows[half:] + [None]):
        cells = [str(left[0]), left[1]] + ([str(right[0]), right[1]] if right else ["", ""])
        table.append("| " + " | ".join(cells) + " |")
    return table


def scan_codes_page(root):
    """The scan codes as the reference's addition to the page of input.h."""
    lines = ["\\file runtime/input/input.h", "", "\\par Scan codes", SCAN_CODES_INTRO, ""] + scan_code_table(root)
    return "".join(f"/// {line}".rstrip() + "\n" for line in lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--root", type=pathlib.Path, default=pathlib.Path(__file__).resolve().parent.parent)
    parser.add_argument("--check", type=pathlib.Path, metavar="FILE")
    parser.add_argument("--scan-codes", type=pathlib.Path, metavar="FILE")
    args = parser.parse_args()
    if args.scan_codes is not None:
        args.scan_codes.write_text(scan_codes_page(args.root), encoding="utf-8")
        return 0
    text = cheat_sheet(args.root)
    if args.check is None:
        sys.stdout.write(text)
        return 0
    kept = args.check.read_text(encoding="utf-8") if args.check.is_file() else ""
    if kept == text:
        return 0
    sys.stdout.writelines(difflib.unified_diff(kept.splitlines(True), text.splitlines(True), str(args.check),
                                               "scripts/cheatsheet.py"))
    print(f"{args.check} is not what scripts/cheatsheet.py makes: run scripts/cheatsheet.py > {args.check}",
          file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
