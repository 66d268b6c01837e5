#!/usr/bin/env bash
# The runtime's reference: Doxygen with the project's settings refuses a front door with an operation,
# a constant or a value type's field that has no /// comment (naming each) and takes the same header
# once they have their comments; then the target docs builds the reference from the real front doors.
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

if ((failures > 0)); then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "reference checks passed"
