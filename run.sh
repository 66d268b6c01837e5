#!/usr/bin/env bash
# Installs what is missing, builds what it runs (the game, its media and the hiscore server; the tests
# and benchmarks are ./test.sh's), starts the hiscore server when none is running, and starts the game.
set -euo pipefail
cd "$(dirname "$0")"

step() { printf '== %s\n' "$*"; }

step "checking the Debian packages in deps/"
scripts/deps.sh
source scripts/build-common.sh
step "configuring build/"
configure_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKVN_WERROR=ON
step "building the game, its media and the hiscore server (a first build takes a few minutes)"
cmake --build build -j "${KVN_JOBS:-2}" --target zorvik zorvik-media zorvik-hiscore

# The game talks to the hiscore server named here. A local one is started when none answers, with
# its database and log in data/, and stopped again when the game ends.
export ZORVIK_HISCORE_HOST="${ZORVIK_HISCORE_HOST:-127.0.0.1}"
export ZORVIK_HISCORE_PORT="${ZORVIK_HISCORE_PORT:-8080}"
hiscore_url="http://$ZORVIK_HISCORE_HOST:$ZORVIK_HISCORE_PORT/healthz"
hiscore_pid=""
if [[ "$ZORVIK_HISCORE_HOST" =~ ^(127\.0\.0\.1|localhost)$ ]] && ! curl -sf -o /dev/null --max-time 2 "$hiscore_url"; then
  mkdir -p data
  build/zorvik-hiscore --listen "$ZORVIK_HISCORE_HOST:$ZORVIK_HISCORE_PORT" --db data/hiscores.db >>data/hiscore.log 2>&1 &
  hiscore_pid=$!
  trap 'kill "$hiscore_pid" 2>/dev/null && wait "$hiscore_pid" || true' EXIT
  for _ in $(seq 50); do
    curl -sf -o /dev/null --max-time 1 "$hiscore_url" && break
    kill -0 "$hiscore_pid" 2>/dev/null || { echo "the hiscore server did not start; see data/hiscore.log" >&2; break; }
    sleep 0.1
  done
fi

step "starting build/zorvik"
build/zorvik "$@"
