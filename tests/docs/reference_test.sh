#!/usr/bin/env bash
# The runtime's reference: Doxygen with the project's settings refuses a front door with an operation,
# a constant or a value type's field that has no /// comment (naming each) and takes the same header
# once they have their comments; then the target docs builds the reference from the real front doors,
# whose pages give what a game maker needs most.
# Usage: reference_test.sh BUILD_FOLDER SOURCE_FOLDER
set -euo pipefail
build=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/kelvane-reference-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

[[ -f "$build/docs/Doxyfile" ]] || { echo "no $build/docs/Doxyfile: Doxygen was not found when the build was configured" >&2; exit 1; }

mkdir -p "$work/runtime/demo"
cat >"$work/runtime/demo/demo.h" <<'HEADER'
/// A front door of two operations, a constant and a type, three of them without a comment.
#pragma once

namespace kvn {

/// A point on the screen.
struct Point {
  double x = 0;
  double y = 0;  ///< from the top
};

/// Draws a line from (x1, y1) to (x2, y2) in the colour 0xBBGGRR.
void DrawLine(double x1, double y1, double x2, double y2, double colour);
void ForgottenOperation(int slot);
constexpr int kForgottenLimit = 3;

}  // namespace kvn
HEADER

# The project's settings with the input and output moved to the fixture.
reference_of_fixture() {
  rm -rf "$work/out"
  { cat "$build/docs/Doxyfile"
    echo "INPUT = $source_dir/docs/reference.dox $work/runtime/demo/demo.h"
    echo "OUTPUT_DIRECTORY = $work/out"
    echo "STRIP_FROM_PATH = $work"
  } | (cd "$work" && timeout 120 doxygen -) >"$work/doxygen.log" 2>&1
}

if reference_of_fixture; then
  fail "the reference accepted an operation, a constant and a field without their comments"
fi
for name in ForgottenOperation kForgottenLimit "Member x "; do
  grep -q "$name.*not documented" "$work/doxygen.log" || fail "Doxygen did not name '$name' as undocumented"
done
sed -i -e 's|^void ForgottenOperation|/// Forgets the slot; LastError 7 for a slot out of range.\nvoid ForgottenOperation|' \
  -e 's|^constexpr int kForgottenLimit|/// The most slots.\nconstexpr int kForgottenLimit|' \
  -e 's|^  double x = 0;|  double x = 0;  ///< from the left|' "$work/runtime/demo/demo.h"
reference_of_fixture || { cat "$work/doxygen.log" >&2; fail "the reference refused a front door with every comment"; }
grep -q "A front door of two operations" "$work/out/html/demo_8h.html" ||
  fail "the front door's opening comment does not describe its page"

if ! timeout 300 cmake --build "$build" --target docs >"$work/docs.log" 2>&1; then
  cat "$work/docs.log" >&2
  fail "cmake --build --target docs failed"
fi
[[ -s "$build/docs/html/index.html" ]] || fail "the reference has no $build/docs/html/index.html"
grep -q "FindPath" "$build/docs/html/pathfind_8h.html" || fail "the reference's page of pathfind does not show FindPath"
# What a game maker looks up on the subsystems' pages: the font image's layout, every scan code (the
# table made from the platform layer's), the quit keys and the hooks, sound pan and volume, when a
# settings file is written, and every key PlatformQuery answers (read from its code).
for page in app audio files gfx; do
  python3 -c 'import html, re, sys; print(html.unescape(re.sub(r"<[^>]+>", " ", open(sys.argv[1]).read())))' \
    "$build/docs/html/${page}_8h.html" >"$work/$page.txt"
done
while IFS='|' read -r page phrase what; do
  grep -qF -- "$phrase" "$work/$page.txt" || fail "the page of $page.h does not give $what ('$phrase')"
done <<'TOPICS'
gfx|a grid of 16 character cells across|the font image's layout
gfx|"Media/smalfont.png"|the default font
app|SetQuitKeyEnabled(0) turns that off|how to turn the quit keys off
app|Left Alt with F4|the quit keys
app|"KVN_ON_QUIT": once when the program ends|the quit hook
audio|pan runs from -1 (left)|the pan's range
audio|volume runs from 0 (silent) to 1|the volume's range
files|The file is written, whole and only when something changed|when settings files are written
TOPICS
# Every row of the cheat sheet's scan codes (which a test holds to the platform layer's table).
python3 - "$build/docs/html/input_8h.html" "$source_dir/docs/cheatsheet.md" <<'PY' || fail "the page of input.h lacks scan codes"
import html, re, sys
page = " ".join(html.unescape(re.sub(r"<[^>]+>", " ", open(sys.argv[1]).read())).split())
rows = [[cell.strip() for cell in line.split("|")[1:-1]] for line in open(sys.argv[2]) if re.match(r"\| \d+ \|", line)]
keys = [(code, name) for row in rows for code, name in (row[:2], row[2:4]) if code]
missing = [f"{code} {name}" for code, name in keys if f" {code} {name} " not in page]
assert len(keys) > 100 and not missing and "Scan codes" in page, (len(keys), missing)
PY
for key in $(sed -n 's/.*key == "\([A-Z]*\)".*/\1/p; s/.*rfind("\(GLEXT:\)".*/\1/p' "$source_dir/runtime/files/platform_info.cpp"); do
  grep -qF -- "\"$key\"" "$work/files.txt" || fail "the page of files.h does not list PlatformQuery's key $key"
done

if ((failures > 0)); then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "reference checks passed"
