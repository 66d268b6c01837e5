#!/usr/bin/env bash
# An example's test: screenshot_test.sh [--before SCRIPT]... PROGRAM SCRIPT EXPECTED.png FOLDER [LOG LINE...].
# Runs PROGRAM headless inside FOLDER (made afresh), first once from each --before script (what it
# leaves in FOLDER, settings and files, the next run finds), then from SCRIPT, which must take one
# screenshot ("shot NAME.png") and end with a close. Passes when every run ended in order, the
# screenshot equals EXPECTED.png byte for byte and the last run's log holds every LOG LINE.
set -u
source "$(dirname "$0")/example_run.sh"
before=()
while [[ ${1:-} == --before ]]; do
  before+=("$2")
  shift 2
done
program=$1 script=$2 expected=$3 folder=$4
shift 4
name=$(basename "$program")
shots=$(awk '$2 == "shot" { print $3 }' "$script")
if [[ $(wc -w <<<"$shots") -ne 1 ]]; then
  echo "$name: $script must take exactly one screenshot" >&2
  exit 1
fi
rm -rf "$folder"
for first in "${before[@]}"; do
  run_example "$name" "$program" "$first" "$folder" || exit 1
done
run_example "$name" "$program" "$script" "$folder" || exit 1
compare_shot "$name" "$folder/$shots" "$expected" || exit 1
log_has "$name" "$folder" "$@" || exit 1
