#!/usr/bin/env bash
# CTest runs every GoogleTest case through this script, which decides the result from what GoogleTest
# itself reported: a pass needs exit status 0 and GoogleTest's own "[  PASSED  ]" line for at least one
# test, with no "[  FAILED  ]" line. So a process that ended before GoogleTest finished (the program
# under test ended it, it crashed, a filter matched nothing) fails, whatever its status. A skipped test
# exits 77, which CTest is told means skipped. Test listing and death-test children pass straight through.
set -u
for arg in "$@"; do
  case $arg in
    --gtest_list_tests | --gtest_internal_run_death_test*) exec "$@" ;;
  esac
done

log=$(mktemp "${TMPDIR:-/tmp}/kvn-run-test-XXXXXX") || exit 1
trap 'rm -f "$log"' EXIT
"$@" >"$log" 2>&1
status=$?
cat "$log"

verdict() {
  echo "run_test.sh: $*" >&2
  exit 1
}
[[ $status -eq 0 ]] || verdict "the test process ended with status $status"
grep -q '^\[  FAILED  \]' "$log" && verdict "GoogleTest reported a failure"
grep -q '^\[  PASSED  \] [1-9][0-9]* tests\?\.' "$log" && exit 0
grep -q '^\[  SKIPPED \] [1-9]' "$log" && exit 77
verdict "the test process exited with status 0 but GoogleTest never reported a passed test: it ended before the test did, or ran none"
