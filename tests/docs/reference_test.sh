#!/usr/bin/env bash
# The runtime's reference: Doxygen with the project's settings and docs/check_warnings.py refuse a
# front door with an operation or a constant that has no /// comment (naming both) and take the same
# header once they have their comments, a value type's field without one only listed; then the target
# docs builds the reference from the real front doors.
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
/// A front door of two operations and a constant, one operation and the constant without a comment.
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

# The project's settings with the input, output and warnings moved to the fixture, then the check.
reference_of_fixture() {
  rm -rf "$work/out"
  { cat "$build/docs/Doxyfile"
    echo "INPUT = $source_dir/docs/reference.dox $work/runtime/demo/demo.h"
    echo "OUTPUT_DIRECTORY = $work/out"
    echo "STRIP_FROM_PATH = $work"
    echo "WARN_LOGFILE = $work/warnings.txt"
  } | (cd "$work" && timeout 120 doxygen -) >"$work/doxygen.log" 2>&1 &&
    python3 "$source_dir/docs/check_warnings.py" "$work/warnings.txt" >>"$work/doxygen.log" 2>&1
}

if reference_of_fixture; then
  fail "the reference accepted an operation and a constant without their comments"
fi
for name in ForgottenOperation kForgottenLimit; do
  grep -q "$name.*not documented" "$work/doxygen.log" || fail "the reference's check did not name $name"
done
grep -q "Point.*not documented" "$work/doxygen.log" && fail "the reference's check failed on a value type's field"
sed -i -e 's|^void ForgottenOperation|/// Forgets the slot; LastError 7 for a slot out of range.\nvoid ForgottenOperation|' \
  -e 's|^constexpr int kForgottenLimit|/// The most slots.\nconstexpr int kForgottenLimit|' "$work/runtime/demo/demo.h"
reference_of_fixture || { cat "$work/doxygen.log" >&2; fail "the reference refused a front door whose operations have comments"; }
grep -q "docs: 1 member(s) of value types" "$work/doxygen.log" || fail "the field without a comment was not listed"
grep -q "A front door of two operations" "$work/out/html/demo_8h.html" ||
  fail "the front door's opening comment does not describe its page"

if ! timeout 300 cmake --build "$build" --target docs >"$work/docs.log" 2>&1; then
  cat "$work/docs.log" >&2
  fail "cmake --build --target docs failed"
fi
[[ -s "$build/docs/html/index.html" ]] || fail "the reference has no $build/docs/html/index.html"
grep -q "FindPath" "$build/docs/html/pathfind_8h.html" || fail "the reference's page of pathfind does not show FindPath"

if ((failures > 0)); then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "reference checks passed"
