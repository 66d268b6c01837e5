#!/usr/bin/env bash
# The runtime's reference: Doxygen with the project's settings refuses a front door with an operation
# that has no /// comment (naming it) and takes the same header once it has one; then the target docs
# builds the reference from the real front doors with no warning at all.
# Usage: reference_test.sh BUILD_FOLDER
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/kelvane-reference-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

[[ -f "$build/docs/Doxyfile" ]] || { echo "no $build/docs/Doxyfile: Doxygen was not found when the build was configured" >&2; exit 1; }

mkdir -p "$work/runtime/demo"
cat >"$work/runtime/demo/demo.h" <<'HEADER'
/// A front door of two operations, one of them without its comment.
#pragma once

namespace kvn {

/// Draws a line from (x1, y1) to (x2, y2) in the colour 0xBBGGRR.
void DrawLine(double x1, double y1, double x2, double y2, double colour);
void ForgottenOperation(int slot);

}  // namespace kvn
HEADER

# The project's settings with the input and output moved to the fixture.
doxygen_on_fixture() {
  rm -rf "$work/out"
  { cat "$build/docs/Doxyfile"
    echo "INPUT = $(sed -n 's/^INPUT *= *\([^ ]*reference.dox\).*/\1/p' "$build/docs/Doxyfile") $work/runtime/demo/demo.h"
    echo "OUTPUT_DIRECTORY = $work/out"
    echo "STRIP_FROM_PATH = $work"
  } | (cd "$work" && timeout 120 doxygen -) >"$work/doxygen.log" 2>&1
}

if doxygen_on_fixture; then
  fail "Doxygen accepted an operation without its comment"
fi
grep -q "ForgottenOperation.*not documented" "$work/doxygen.log" ||
  { cat "$work/doxygen.log" >&2; fail "Doxygen did not name the undocumented operation"; }
sed -i 's|^void ForgottenOperation|/// Forgets the slot; LastError 7 for a slot out of range.\nvoid ForgottenOperation|' \
  "$work/runtime/demo/demo.h"
doxygen_on_fixture || { cat "$work/doxygen.log" >&2; fail "Doxygen refused a fully commented front door"; }
grep -q "A front door of two operations" "$work/out/html/demo_8h.html" ||
  fail "the front door's opening comment does not describe its page"

if ! timeout 300 cmake --build "$build" --target docs >"$work/docs.log" 2>&1; then
  cat "$work/docs.log" >&2
  fail "cmake --build --target docs failed"
fi
[[ -s "$build/docs/html/index.html" ]] || fail "the reference has no $build/docs/html/index.html"

if ((failures > 0)); then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "reference checks passed"
