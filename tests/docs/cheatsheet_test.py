#!/usr/bin/env python3
# scripts/cheatsheet.py on a small tree of front doors: what becomes an entry and how it reads, the
# opening comment's paragraphs and lists, the subsystems' order, the table of scan codes made from the
# platform layer's (and refused for a key it cannot name), and --check failing on a cheat sheet that
# drifted from the headers.
import pathlib
import subprocess
import sys
import tempfile

SCRIPT = pathlib.Path(__file__).resolve().parents[2] / "scripts" / "cheatsheet.py"

GFX = '''/// The 2D graphics: sprites and lines.
/// Second line of the opening comment.
#pragma once

#include <cstdint>

namespace kvn {

/// A point on the screen.
struct Point {
  double x = 0;  ///< from the left
  /// Not an operation: a member.
  double y = 0;
};

/// Draws a line in the colour 0xBBGGRR.
void DrawLine(double x1, double y1,
              double x2, double y2, double colour);
void Undocumented(int a);
/// Twice a; "{" in a text is no brace.
inline int Twice(int a) {
  return 2 * a;
}
/// Ends with LastError 3 when the file is missing.
bool Load(const char* file = "a;b", const Limits& limits = {});  // trailing note
/// Logs a formatted line.
void LogF(const char* format, ...) __attribute__((format(printf, 1, 2)));
/// The default limits.
constexpr Limits kLimits = {1, 2};

}  // namespace kvn
'''
BASE = '''// The log.
#pragma once
namespace kvn {
/// Writes a line to the log.
void WriteLog(const char* text);
}  // namespace kvn
'''
PLATFORM = '''// The platform layer: no front door.
namespace kvn::platform {
/// Opens the window.
void OpenWindow();
}
'''

EXPECTED_GFX = '''## gfx

`#include "runtime/gfx/gfx.h"`

The 2D graphics: sprites and lines. Second line of the opening comment.

- `struct Point`: A point on the screen.
- `void DrawLine(double x1, double y1, double x2, double y2, double colour)`: Draws a line in the colour 0xBBGGRR.
- `inline int Twice(int a)`: Twice a; "{" in a text is no brace.
- `bool Load(const char* file = "a;b", const Limits& limits = {})`: Ends with LastError 3 when the file is missing.
- `void LogF(const char* format, ...)`: Logs a formatted line.
- `constexpr Limits kLimits`: The default limits.
'''
INPUT = '''/// Input: the keyboard.
///
/// Keys by scan code,
/// over two lines.
/// - "A": a first item
///   that goes on.
/// - "B": a second.
#pragma once
namespace kvn {
/// 1 when the key is down.
int KeyState(double scanCode);
}  // namespace kvn
'''
SCAN_CODES = '''constexpr ScanCodePair kScanCodes[] = {
    {SDL_SCANCODE_KP_7, 71},  {SDL_SCANCODE_ESCAPE, 1},
    {SDL_SCANCODE_A,
     30},
};
'''

EXPECTED_INPUT = '''## input

`#include "runtime/input/input.h"`

Input: the keyboard.

Keys by scan code, over two lines.

- "A": a first item that goes on.
- "B": a second.

- `int KeyState(double scanCode)`: 1 when the key is down.

### Scan codes
'''
EXPECTED_SCAN_CODES = '''| code | key | code | key |
| ---: | --- | ---: | --- |
| 1 | Escape | 71 | keypad 7 |
| 30 | A |  |  |
'''


def run(*args):
    return subprocess.run([sys.executable, str(SCRIPT), *args], capture_output=True, text=True, timeout=60)


def main():
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        root = pathlib.Path(folder)
        for name, text in [("gfx", GFX), ("base", BASE), ("platform", PLATFORM), ("input", INPUT)]:
            (root / "runtime" / name).mkdir(parents=True)
            (root / "runtime" / name / f"{name}.h").write_text(text)
        scan_codes = root / "runtime" / "platform" / "scan_codes.cpp"
        scan_codes.write_text(SCAN_CODES)
        made = run("--root", str(root))
        if made.returncode != 0:
            failures.append(f"the script failed: {made.stderr}")
        sheet = made.stdout
        if EXPECTED_GFX not in sheet:
            failures.append("the gfx section is not as expected:\n" + sheet)
        if "OpenWindow" in sheet or "Undocumented" in sheet or "member" in sheet:
            failures.append("the platform layer, an undocumented operation or a member is in the sheet:\n" + sheet)
        if not 0 < sheet.find("## base") < sheet.find("## gfx"):
            failures.append("base (the lower layer) does not come before gfx")
        if EXPECTED_INPUT not in sheet or not sheet.endswith(EXPECTED_SCAN_CODES):
            failures.append("the input section with its scan codes is not as expected:\n" + sheet)
        page = root / "scan_codes.dox"
        if run("--root", str(root), "--scan-codes", str(page)).returncode != 0:
            failures.append("--scan-codes failed")
        elif not page.read_text().startswith("/// \\file runtime/input/input.h\n") or \
                "/// | 30 | A |  |  |\n" not in page.read_text():
            failures.append("--scan-codes did not write the table for the page of input.h:\n" + page.read_text())

        kept = root / "cheatsheet.md"
        kept.write_text(sheet)
        if run("--root", str(root), "--check", str(kept)).returncode != 0:
            failures.append("--check refused the sheet the script made")
        (root / "runtime" / "base" / "base.h").write_text(BASE.replace("a line", "one line"))
        drifted = run("--root", str(root), "--check", str(kept))
        if drifted.returncode != 1 or "+- `void WriteLog(const char* text)`: Writes one line" not in drifted.stdout:
            failures.append(f"--check did not report the changed comment: {drifted.returncode} {drifted.stdout}")
        scan_codes.write_text(SCAN_CODES.replace("SDL_SCANCODE_A,", "SDL_SCANCODE_BRIGHTNESSUP,"))
        unnamed = run("--root", str(root))
        if unnamed.returncode == 0 or "SDL_SCANCODE_BRIGHTNESSUP" not in unnamed.stderr:
            failures.append(f"a key without a name was not refused: {unnamed.returncode} {unnamed.stderr}")
    for failure in failures:
        print("FAIL:", failure, file=sys.stderr)
    if failures:
        return 1
    print("cheat sheet script checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
