#!/usr/bin/env bash
# CTest runs every GoogleTest case through this script, which decides the result from what GoogleTest
# itself reported: a pass needs exit status 0 and GoogleTest's own "[  PASSED  ]" line for at least one
# test, with no "[  FAILED  ]" line. So a process that ended before GoogleTest finished (the program
# under test ended it, it crashed, a filter matched nothing) fails, whatever its status. A skipped test
# exits 77, which CTest is told means skipped. Test listing and death-test children pass straight through.
#
# Where starting a process costs seconds (the Windows build under Wine), a test program runs all its
# cases once in one process: `run_test.sh --batch LOG PROGRAM...` keeps GoogleTest's output in LOG and
# fails only when no case ran at all. `run_test.sh --verdict-from LOG PROGRAM --gtest_filter=CASE` takes the
# case's verdict from its own lines there, by the same rule; a case the log does not finish (the batch
# ended inside it or before it) runs in a process of its own instead.
set -u
if [[ ${1:-} == --batch ]]; then
  batchLog=$2
  shift 2
  rm -f "$batchLog"
  "$@" >"$batchLog.part" 2>&1
  status=$?
  mv "$batchLog.part" "$batchLog"
  tail -n 40 "$batchLog"
  echo "run_test.sh: the batch ended with status $status; each case takes its verdict from $batchLog"
  grep -q '^\[ RUN      \] ' "$batchLog" || { echo "run_test.sh: no case ran in the batch" >&2; exit 1; }
  exit 0
fi
verdictLog=
if [[ ${1:-} == --verdict-from ]]; then
  verdictLog=$2
  shift 2
fi
filter=
for arg in "$@"; do
  case $arg in
    --gtest_list_tests | --gtest_internal_run_death_test*) exec "$@" ;;
    --gtest_filter=*) filter=${arg#--gtest_filter=} ;;
  esac
done

# The case's verdict from the batch's log, when the log holds its end.
if [[ -n "$verdictLog" && -n "$filter" && -f "$verdictLog" ]]; then
  section=$(awk -v name="$filter" '
    { sub(/\r$/, "") }
    $0 == "[ RUN      ] " name { inside = 1 }
    inside { print }
    inside && (index($0, "[       OK ] " name " (") == 1 || index($0, "[  FAILED  ] " name " (") == 1 ||
               index($0, "[  SKIPPED ] " name " (") == 1) { found = 1; exit }
    END { exit found ? 0 : 1 }' "$verdictLog") && {
    echo "$section"
    echo "run_test.sh: verdict from the batch run $verdictLog"
    last=$(tail -n 1 <<<"$section")
    case $last in
      "[       OK ] "*) exit 0 ;;
      "[  SKIPPED ] "*) exit 77 ;;
      *) echo "run_test.sh: GoogleTest reported a failure" >&2; exit 1 ;;
    esac
  }
fi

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
