#!/usr/bin/env bash
# Installs what is missing, builds, and starts the game.
set -euo pipefail
cd "$(dirname "$0")"

scripts/deps.sh
source scripts/build-common.sh
configure_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "${KVN_JOBS:-2}"

exec build/zorvik "$@"
