#!/usr/bin/env bash
# An example's test: screenshot_test.sh PROGRAM SCRIPT EXPECTED.png FOLDER [LOG LINE...]. Runs PROGRAM
# headless from SCRIPT inside FOLDER (made afresh), which must take one screenshot ("shot NAME.png") and
# end with a close; passes when the program ended in order, the screenshot equals EXPECTED.png byte
# for byte and the log holds every LOG LINE.
set -u
source "$(dirname "$0")/example_run.sh"
program=$1 script=$2 expected=$3 folder=$4
shift 4
name=$(basename "$program")
shots=$(awk '$2 == "shot" { print $3 }' "$script")
if [[ $(wc -w <<<"$shots") -ne 1 ]]; then
  echo "$name: $script must take exactly one screenshot" >&2
  exit 1
fi
rm -rf "$folder"
run_example "$name" "$program" "$script" "$folder" || exit 1
compare_shot "$name" "$folder/$shots" "$expected" || exit 1
log_has "$name" "$folder" "$@" || exit 1
