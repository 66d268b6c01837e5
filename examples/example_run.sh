# Shared by the examples' tests (sourced): run an example headless from a script, and compare the
# screenshot it took with the one kept in the repository, byte for byte.
#
# run_example NAME PROGRAM SCRIPT FOLDER [VAR=VALUE...]: runs PROGRAM in FOLDER with the script for at
# most 60 seconds, with FOLDER as its home, temporary folder (the log, ErrorLog.txt) and data folder
# (FOLDER/data), so that nothing of the user's is read or changed; fails unless the program ended in
# order ("exit" last on standard output, status 0) without a bounds report or a wait the script could
# not end.
run_example() {
  local name=$1 program script folder
  program=$(realpath "$2") script=$(realpath "$3") folder=$(realpath -m "$4")
  shift 4
  mkdir -p "$folder"
  (cd "$folder" && env -u LC_ALL -u LC_MESSAGES LANG=C HOME="$folder" TMPDIR="$folder" XDG_DATA_HOME="$folder/data" \
    XDG_CONFIG_HOME="$folder/config" KVN_HEADLESS=1 KVN_SCRIPT="$script" "$@" timeout 60 "$program" \
    >stdout.txt 2>stderr.txt)
  local status=$?
  if [[ $status -ne 0 || "$(tail -n 1 "$folder/stdout.txt")" != exit ]] ||
    grep -q -e 'bounds:' -e 'no scripted input left' "$folder/stderr.txt"; then
    echo "$name: the program did not end in order (status $status); its output:" >&2
    cat "$folder/stdout.txt" "$folder/stderr.txt" >&2
    return 1
  fi
}

# compare_shot NAME SHOT EXPECTED: SHOT must exist and equal EXPECTED. With KVN_UPDATE_SCREENSHOTS=1 the
# shot becomes EXPECTED instead (look at it before committing). A different shot stays where it is.
compare_shot() {
  local name=$1 shot=$2 expected=$3
  if [[ ! -s "$shot" ]]; then
    echo "$name: no screenshot $shot: the program ended before the frame that takes it" >&2
    return 1
  fi
  if [[ ${KVN_UPDATE_SCREENSHOTS:-0} == 1 ]]; then
    cp "$shot" "$expected"
    echo "$name: $expected made anew from this run; look at it before committing"
    return 0
  fi
  if [[ ! -f "$expected" ]]; then
    echo "$name: no kept screenshot $expected (KVN_UPDATE_SCREENSHOTS=1 makes it); this run's is $shot" >&2
    return 1
  fi
  if ! cmp -s "$shot" "$expected"; then
    echo "$name: the screenshot differs from $expected; this run's picture is $shot" >&2
    return 1
  fi
  echo "$name: the screenshot equals $expected"
}

# log_has NAME FOLDER TEXT...: every TEXT is a line of the example's log (ErrorLog.txt in FOLDER).
log_has() {
  local name=$1 folder=$2
  shift 2
  local line
  for line in "$@"; do
    if ! grep -qxF -- "$line" "$folder/ErrorLog.txt"; then
      echo "$name: the log lacks the line '$line'; the log:" >&2
      cat "$folder/ErrorLog.txt" >&2
      return 1
    fi
  done
}
