#!/usr/bin/env bash
# Installs the Debian packages listed in deps/*.txt that are not installed yet: with --tests also the
# lists deps/test-*.txt that only the tests need. Quiet and quick when everything is present.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

lists=()
for list in "$root"/deps/*.txt; do
  [[ "${1:-}" == --tests || "$(basename "$list")" != test-* ]] && lists+=("$list")
done
wanted=$(cat "${lists[@]}" | sed -e 's/#.*//' | tr -s ' \t' '\n' | sed '/^$/d' | sort -u)
missing=()
for pkg in $wanted; do
  status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$pkg")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
if [[ $(id -u) -ne 0 ]]; then
  command -v sudo >/dev/null || { echo "need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
if ! $sudo apt-get install -y --no-install-recommends "${missing[@]}"; then
  $sudo apt-get update
  $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi
