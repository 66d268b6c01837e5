#!/usr/bin/env bash
# lan-tag's test: lan_tag_test.sh PROGRAM SOURCE FOLDER. Two processes, players 1 and 2, play on the
# loopback on the real clock, each from its own script of key presses (SOURCE/player-N.txt) in its
# own folder under FOLDER. Once both have heard each other, a stranger sends each a datagram of the
# wrong size and one of the right size from an unknown port. Passes when both ended in order, each
# one's screenshot equals SOURCE/expected-N.png, so that each drew the other where the other walked
# to, and each log says it heard the other and ignored the two strangers' datagrams. The shots come
# at frame 180 (six seconds), the walks end by frame 50: one process may start four seconds after
# the other.
set -u
source "$(dirname "$0")/example_run.sh"
program=$1 source=$2 folder=$3
rm -rf "$folder"
mkdir -p "$folder"

# Choices that are not ones are refused before anything starts, with status 2 and one line.
long_host=$(printf 'h%.0s' {1..254})
while IFS='|' read -r variable arguments; do
  # shellcheck disable=SC2086 # the arguments are split on purpose
  env ${variable:+"$variable"} KVN_HEADLESS=1 timeout 10 "$program" $arguments >"$folder/refused.txt" 2>&1
  refused=$?
  if [[ $refused -ne 2 || $(wc -l <"$folder/refused.txt") -ne 1 ]]; then
    echo "lan-tag with '$variable $arguments' ended with status $refused, not 2 and one line:" >&2
    cat "$folder/refused.txt" >&2
    exit 1
  fi
done <<CASES
|--player 3
|--player 12
|--port 0
|--port 65536
|--port 4000x
|--port 000000040001
|--peer 127.0.0.1
|--peer :40002
|--peer 127.0.0.1:
|--peer bad_host:40002
|--peer $long_host:40002
|--port
|--colour red
|stray
LAN_TAG_PORT=99999|
LAN_TAG_PLAYER=0|
LAN_TAG_PEER=127.0.0.1:http|
CASES
read -r port1 port2 < <(python3 -c '
import socket
sockets = [socket.socket(socket.AF_INET, socket.SOCK_DGRAM) for _ in range(2)]
for s in sockets: s.bind(("127.0.0.1", 0))
print(*[s.getsockname()[1] for s in sockets])')
ports=("" "$port1" "$port2")
pids=()
for n in 1 2; do
  run_example "lan-tag player $n" "$program" "$source/player-$n.txt" "$folder/player-$n" KVN_REAL_CLOCK=1 \
    LAN_TAG_PLAYER=$n LAN_TAG_PORT="${ports[n]}" LAN_TAG_PEER="127.0.0.1:${ports[3 - n]}" &
  pids+=($!)
done
for ((i = 0; i < 200; i++)); do
  grep -qs '^lan-tag: heard player' "$folder/player-1/ErrorLog.txt" &&
    grep -qs '^lan-tag: heard player' "$folder/player-2/ErrorLog.txt" && break
  sleep 0.05
done
python3 - "$port1" "$port2" <<'PY'
import socket, sys
stranger = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
for port, peer in ((int(sys.argv[1]), 2), (int(sys.argv[2]), 1)):
    stranger.sendto(b"LT", ("127.0.0.1", port))
    stranger.sendto(b"LT" + bytes([peer, 0, 100, 0, 100, 0]), ("127.0.0.1", port))
PY
status=0
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
[[ $status -eq 0 ]] || exit 1
for n in 1 2; do
  compare_shot "lan-tag player $n" "$folder/player-$n/lan-tag-$n.png" "$source/expected-$n.png" || status=1
  log_has "lan-tag player $n" "$folder/player-$n" "lan-tag: heard player $((3 - n))" "lan-tag: ignored 2 datagrams" ||
    status=1
done
exit $status
