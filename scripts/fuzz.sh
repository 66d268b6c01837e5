#!/usr/bin/env bash
# Runs every fuzz target of build-fuzz/ for the given number of seconds (default 5) over its seed
# corpus: fuzz/corpus/<name>/ and the seeds the tests wrote to build/fuzz-corpus/<name>/.
# A long run of one target: scripts/fuzz.sh 3600 <name>
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-5}
only=${2:-}
status=0
for exe in build-fuzz/fuzz/fuzz_*; do
  [[ -x "$exe" ]] || continue
  name=${exe##*/fuzz_}
  [[ -z "$only" || "$only" == "$name" ]] || continue
  work=build-fuzz/corpus/$name
  crashes=build-fuzz/crashes/$name
  mkdir -p "$work" "$crashes"
  seeds=()
  for dir in fuzz/corpus/$name build/fuzz-corpus/$name; do
    [[ -d "$dir" ]] && seeds+=("$dir")
  done
  echo "fuzz_$name: ${seconds}s"
  if ! "$exe" -max_total_time="$seconds" -print_final_stats=0 -artifact_prefix="$crashes/" "$work" "${seeds[@]}" \
      >"build-fuzz/fuzz_$name.log" 2>&1; then
    echo "fuzz_$name FAILED; see build-fuzz/fuzz_$name.log" >&2
    tail -n 40 "build-fuzz/fuzz_$name.log" >&2
    status=1
  fi
done
exit $status
