#!/usr/bin/env python3
# scripts/cheatsheet.py on a small tree of front doors: what becomes an entry and how it reads, the
# subsystems' order, and --check failing on a cheat sheet that drifted from the headers.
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


def run(*args):
    return subprocess.run([sys.executable, str(SCRIPT), *args], capture_output=True, text=True, timeout=60)


def main():
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        root = pathlib.Path(folder)
        for name, text in [("gfx", GFX), ("base", BASE), ("platform", PLATFORM)]:
            (root / "runtime" / name).mkdir(parents=True)
            (root / "runtime" / name / f"{name}.h").write_text(text)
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

        kept = root / "cheatsheet.md"
        kept.write_text(sheet)
        if run("--root", str(root), "--check", str(kept)).returncode != 0:
            failures.append("--check refused the sheet the script made")
        (root / "runtime" / "base" / "base.h").write_text(BASE.replace("a line", "one line"))
        drifted = run("--root", str(root), "--check", str(kept))
        if drifted.returncode != 1 or "+- `void WriteLog(const char* text)`: Writes one line" not in drifted.stdout:
            failures.append(f"--check did not report the changed comment: {drifted.returncode} {drifted.stdout}")
    for failure in failures:
        print("FAIL:", failure, file=sys.stderr)
    if failures:
        return 1
    print("cheat sheet script checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
