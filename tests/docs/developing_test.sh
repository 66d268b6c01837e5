#!/usr/bin/env bash
# DEVELOPING.md's runnable command blocks (each one follows a line "<!-- runnable -->"), run as
# written and in their order in a fresh clone of the working tree, after the build that ./run.sh
# makes there (its Debian packages, then the game, its media and the hiscore server). Each block runs
# in the clone's folder under bash -e with a clean environment and a home folder of its own, and must
# end with status 0 within its time limit. Compiles go through the ccache of the build that runs the
# test, so a clone compiles little that is not already cached; a whole run took 5.5 to 10 minutes
# here on two shared cores, most of it linking and the sanitizer and fuzzing builds.
# Usage: developing_test.sh SOURCE_FOLDER
set -euo pipefail
source=$(cd "$1" && pwd)
block_seconds=${KVN_DOC_BLOCK_SECONDS:-1500}
work=$(mktemp -d "${TMPDIR:-/tmp}/zorvik-docs-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/tmp"

# The clone holds the working tree as it is: what is committed and the changes of tracked files.
revision=$(git -C "$source" stash create)
git clone -q --shared --no-checkout "$source" "$work/zorvik"
git -C "$work/zorvik" checkout -q --detach "${revision:-HEAD}"
cd "$work/zorvik"

# The same cache whatever home the blocks get; paths inside the clone are hashed relative to it.
ccache_dir=""
command -v ccache >/dev/null && ccache_dir=$(ccache -k cache_dir)
# Every ctest of the blocks fails when its filter matches nothing, whether or not the block asks for
# that: a command that finds no tests has not shown what it says it shows.
mkdir -p "$work/shim"
printf '#!/bin/sh\nexec %q --no-tests=error "$@"\n' "$(command -v ctest)" >"$work/shim/ctest"
chmod +x "$work/shim/ctest"
clean_env=(env -i "PATH=$work/shim:$PATH" "HOME=$work/home" "TMPDIR=$work/tmp" "LANG=C.UTF-8")
[[ -n "$ccache_dir" ]] && clean_env+=("CCACHE_DIR=$ccache_dir")

echo "== what ./run.sh builds before it starts anything"
started=$SECONDS
"${clean_env[@]}" bash -euo pipefail -c '
  scripts/deps.sh >/dev/null
  source scripts/build-common.sh
  configure_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKVN_WERROR=ON
  cmake --build build -j 2 --target zorvik zorvik-media zorvik-hiscore >/dev/null' </dev/null
echo "   $((SECONDS - started)) s"

# The blocks: the lines between the fences of a sh block that follows a "<!-- runnable -->" line.
python3 - "$work/blocks" DEVELOPING.md <<'PY'
import os, sys
out, doc = sys.argv[1], sys.argv[2]
os.makedirs(out)
lines = open(doc, encoding="utf-8").read().splitlines()
count, i = 0, 0
while i < len(lines):
    if lines[i].strip() == "<!-- runnable -->":
        if i + 1 >= len(lines) or lines[i + 1].strip() != "```sh":
            sys.exit("%s:%d: a runnable mark not followed by a ```sh block" % (doc, i + 1))
        end = i + 2
        while end < len(lines) and lines[end].strip() != "```":
            end += 1
        if end == len(lines):
            sys.exit("%s:%d: the block never ends" % (doc, i + 2))
        count += 1
        with open(os.path.join(out, "%02d-line%d.sh" % (count, i + 3)), "w") as f:
            f.write("\n".join(lines[i + 2:end]) + "\n")
        i = end
    i += 1
if count == 0:
    sys.exit(doc + ": no runnable block")
PY

failures=0
for block in "$work"/blocks/*.sh; do
  name=${block##*/}
  line=${name#*-line}
  line=${line%.sh}
  echo "== DEVELOPING.md:$line"
  sed 's/^/   | /' "$block"
  started=$SECONDS
  if ! "${clean_env[@]}" timeout "$block_seconds" bash -euo pipefail "$block" </dev/null >"$work/block.log" 2>&1; then
    echo "FAIL: the block at DEVELOPING.md:$line ended with an error; its last output:" >&2
    tail -n 40 "$work/block.log" >&2
    failures=$((failures + 1))
  fi
  echo "   $((SECONDS - started)) s"
done
if ((failures > 0)); then
  echo "$failures of DEVELOPING.md's runnable blocks failed" >&2
  exit 1
fi
echo "every runnable block of DEVELOPING.md ran"
