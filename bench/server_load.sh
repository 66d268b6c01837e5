#!/usr/bin/env bash
# Load benchmark of the hiscore server on loopback, beside nginx serving the same table as a static
# file in the same run: requests per second and p99 latency of the write and the read path (wrk,
# 64 connections); a normal read's latency and the resident memory while 1,000 slow (a byte a
# second) and 1,000 idle connections are open; the memory growth from one client sending 64 MB of
# header lines or a 256 MB request line. Installs wrk and nginx from Debian when missing.
# Then the attacks of many clients at once and a stuck database (also alone with "attacks" as third
# argument): 16 addresses x 256 connections in each attack pattern (idle, busy, mid-request, slow heads,
# pipelining; each reopened at once when closed) and a normal client's reads; 4,096 connections
# pipelining without reading and the memory each costs; reads, writes and SIGTERM while
# another process holds the SQLite write lock; 300 writes through nginx as a reverse proxy (the
# server started with --trusted-proxy) during a 15 s lock; reads, writes and SIGTERM with a PostgreSQL
# database frozen (SIGSTOP on a throw-away cluster). nginx faces the same crowds.
# With "postgres" as third argument it measures instead one server on SQLite beside two servers on one
# PostgreSQL database (a throw-away cluster, durable commits) and prints their combined throughput.
# Usage: bench/server_load.sh [BUILD_DIR] [SECONDS] [postgres|attacks]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
seconds=${2:-10}
mode=${3:-}
connections=64
threads=2
server="$build/zorvik-hiscore"
paths_tool="$build/bench/bench_server_write_paths"
attack_tool="$build/bench/bench_server_slow_clients"
crowd_tool="$build/bench/bench_server_crowds"
for needed in "$server" "$paths_tool" "$attack_tool" "$crowd_tool"; do
  [[ -x "$needed" ]] || {
    echo "missing $needed: build zorvik-hiscore, bench_server_write_paths, bench_server_slow_clients and bench_server_crowds" >&2
    exit 1
  }
done
slow_connections=1000
idle_connections=1000
# The machine may be shared: say what else was running.
echo "load before the run: $(cut -d' ' -f1-3 /proc/loadavg); busiest processes:"
ps -eo pcpu=,comm= --sort=-pcpu | head -n 5

missing=()
command -v wrk >/dev/null || missing+=(wrk)
command -v nginx >/dev/null || [[ -x /usr/sbin/nginx ]] || missing+=(nginx)
[[ "$mode" != postgres ]] || ls /usr/lib/postgresql/*/bin/initdb >/dev/null 2>&1 || missing+=(postgresql)
if [[ ${#missing[@]} -gt 0 ]]; then
  sudo=""
  [[ $(id -u) -eq 0 ]] || sudo=sudo
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}" ||
    { $sudo apt-get update && $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"; }
fi
nginx_bin=$(command -v nginx || echo /usr/sbin/nginx)

work=$(mktemp -d)
chmod 755 "$work"
server_pid=""
nginx_pid=""
pg_pids=()
pg_bin=""
frozen_pg=""
frozen_pg_bin=""
# Sends SIG$1 to every process of the PostgreSQL cluster in folder $2.
signal_cluster() {
  local postmaster
  postmaster=$(head -n 1 "$2/data/postmaster.pid" 2>/dev/null) || return 0
  [[ -n "$postmaster" ]] && kill -"$1" "$postmaster" $(pgrep -P "$postmaster") 2>/dev/null || true
}
as_postgres=()
[[ $(id -u) -eq 0 ]] && as_postgres=(runuser -u postgres --)
cleanup() {
  [[ -n "$server_pid" ]] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null || true
  [[ -n "$nginx_pid" ]] && kill "$nginx_pid" 2>/dev/null && wait "$nginx_pid" 2>/dev/null || true
  for pid in "${pg_pids[@]}"; do kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null || true; done
  [[ -n "$pg_bin" ]] && "${as_postgres[@]}" "$pg_bin/pg_ctl" -w -m fast -D "$work/pg/data" stop >/dev/null 2>&1 || true
  if [[ -n "$frozen_pg" ]]; then
    signal_cluster CONT "$frozen_pg"
    "${as_postgres[@]}" "$frozen_pg_bin/pg_ctl" -w -m fast -D "$frozen_pg/data" stop >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# Starts zorvik-hiscore on a free port with "--db $1" and any further options, writes unlimited;
# sets started_pid and started_port.
start_server() {
  local log="$work/server-$RANDOM.log"
  "$server" --listen 127.0.0.1:0 --db "$@" --write-limit 0 >"$log" 2>&1 &
  started_pid=$!
  started_port=""
  for _ in $(seq 200); do
    started_port=$(sed -n 's/.*listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$log")
    [[ -n "$started_port" ]] && return 0
    sleep 0.05
  done
  echo "zorvik-hiscore did not start:" >&2
  cat "$log" >&2
  exit 1
}

# Distinct rows for the write path; each wrk thread takes every other line.
"$paths_tool" 400000 >"$work/paths.txt"
cat >"$work/writes.lua" <<'LUA'
local counter = 1
function setup(thread)
  thread:set("id", counter)
  counter = counter + 1
end
function init(args)
  paths = {}
  for line in io.lines(os.getenv("WRITE_PATHS")) do paths[#paths + 1] = line end
  index = id
end
function request()
  local path = paths[index]
  index = index + 2
  if index > #paths then index = id end
  return wrk.format("GET", path)
end
LUA

# Prints "requests-per-second p99-ms non-2xx" of one wrk run.
run_wrk() {
  local out
  out=$(wrk -t"$threads" -c"$connections" -d"${seconds}s" --latency "$@")
  echo "$out" >>"$work/wrk.txt"
  local rps p99 errors
  rps=$(awk '/^Requests\/sec:/ {print $2}' <<<"$out")
  p99=$(awk '$1 == "99%" {v = $2; if (v ~ /us$/) {sub(/us$/, "", v); v /= 1000} else if (v ~ /ms$/) {sub(/ms$/, "", v)} else if (v ~ /s$/) {sub(/s$/, "", v); v *= 1000} print v}' <<<"$out")
  errors=$(awk '/Non-2xx or 3xx responses:/ {print $5}' <<<"$out")
  echo "$rps $p99 ${errors:-0}"
}

if [[ "$mode" == postgres ]]; then
  # A throw-away cluster on a free port with the durability a real one has (fsync and synchronous
  # commits on), and two servers on one database of it.
  pg_bin=$(dirname "$(ls /usr/lib/postgresql/*/bin/initdb | sort -V | tail -n 1)")
  mkdir -p "$work/pg"
  [[ $(id -u) -eq 0 ]] && chown postgres: "$work/pg"
  "${as_postgres[@]}" "$pg_bin/initdb" -A trust -U postgres -D "$work/pg/data" >"$work/pg-init.log" 2>&1
  pg_port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  "${as_postgres[@]}" "$pg_bin/pg_ctl" -w -D "$work/pg/data" -l "$work/pg/log" \
    -o "-c listen_addresses=127.0.0.1 -p $pg_port -k $work/pg" start >/dev/null
  uri="postgresql://postgres@127.0.0.1:$pg_port/postgres"

  # Each measured server writes rows of its own: the lines of the first half, or of the second.
  half=$(($(wc -l <"$work/paths.txt") / 2))
  head -n "$half" "$work/paths.txt" >"$work/paths-a.txt"
  tail -n +"$((half + 1))" "$work/paths.txt" >"$work/paths-b.txt"

  start_server "$work/hiscores.db"
  server_pid=$started_pid
  read -r sqlite_write_rps sqlite_write_p99 _ < <(WRITE_PATHS="$work/paths-a.txt" run_wrk -s "$work/writes.lua" "http://127.0.0.1:$started_port")
  read -r sqlite_read_rps sqlite_read_p99 _ < <(run_wrk "http://127.0.0.1:$started_port/123/oerynread.php")
  kill "$server_pid" && wait "$server_pid" || true
  server_pid=""

  start_server "$uri"
  pg_pids+=("$started_pid")
  port_a=$started_port
  start_server "$uri"
  pg_pids+=("$started_pid")
  port_b=$started_port
  # The same number of connections in all as against the one SQLite server, half on each.
  connections=$((connections / 2))
  both() {
    local out_a="$work/both-a.txt" out_b="$work/both-b.txt"
    WRITE_PATHS="$work/paths-a.txt" run_wrk "$@" "http://127.0.0.1:$port_a$path" >"$out_a" &
    local pid_a=$!
    WRITE_PATHS="$work/paths-b.txt" run_wrk "$@" "http://127.0.0.1:$port_b$path" >"$out_b"
    wait "$pid_a"
    awk '{rps += $1; if ($2 > p99) p99 = $2; errors += $3} END {printf "%.0f %s %d\n", rps, p99, errors}' "$out_a" "$out_b"
  }
  path=""
  read -r pg_write_rps pg_write_p99 pg_write_errors < <(both -s "$work/writes.lua")
  path=/123/oerynread.php
  read -r pg_read_rps pg_read_p99 pg_read_errors < <(both)
  cmp -s <(curl -s "http://127.0.0.1:$port_a/123/oerynread.php") <(curl -s "http://127.0.0.1:$port_b/123/oerynread.php") ||
    echo "warning: the two servers' tables differ at the end" >&2

  echo
  echo "loopback, wrk -t$threads, 64 connections in all, ${seconds}s each, $(nproc) cores"
  printf '%-44s %12s %10s\n' "" "requests/s" "p99 ms"
  printf '%-44s %12s %10s\n' "one server on SQLite, writes" "$sqlite_write_rps" "$sqlite_write_p99"
  printf '%-44s %12s %10s\n' "two servers on PostgreSQL, writes combined" "$pg_write_rps" "$pg_write_p99"
  printf '%-44s %12s %10s\n' "one server on SQLite, reads" "$sqlite_read_rps" "$sqlite_read_p99"
  printf '%-44s %12s %10s\n' "two servers on PostgreSQL, reads combined" "$pg_read_rps" "$pg_read_p99"
  awk -v pw="$pg_write_rps" -v sw="$sqlite_write_rps" -v pr="$pg_read_rps" -v sr="$sqlite_read_rps" \
    -v we="$pg_write_errors" -v re="$pg_read_errors" 'BEGIN {
    printf "ratio two on PostgreSQL / one on SQLite: writes %.2f, reads %.2f (non-2xx: %d writes, %d reads)\n", pw / sw, pr / sr, we, re
  }'
  echo "load after the run: $(cut -d' ' -f1-3 /proc/loadavg)"
  exit 0
fi

# Holds the SQLite write lock of database $1 for $2 seconds from another process; sets lock_pid once
# the lock is taken.
hold_lock() {
  rm -f "$work/locked"
  python3 -c 'import sqlite3, sys, time
c = sqlite3.connect(sys.argv[1], isolation_level=None)
c.execute("BEGIN IMMEDIATE")
open(sys.argv[3], "w").close()
time.sleep(float(sys.argv[2]))' "$1" "$2" "$work/locked" &
  lock_pid=$!
  for _ in $(seq 100); do [[ -e "$work/locked" ]] && return 0; sleep 0.05; done
  echo "the write lock was not taken" >&2
  exit 1
}

# Seconds (with fractions) from SIGTERM to the end of process $1.
time_stop() {
  local pid=$1 start end
  start=$(date +%s.%N)
  kill -TERM "$pid"
  while kill -0 "$pid" 2>/dev/null; do sleep 0.02; done
  end=$(date +%s.%N)
  wait "$pid" 2>/dev/null || true
  awk -v a="$start" -v b="$end" 'BEGIN {printf "%.2f", b - a}'
}

run_attacks() {
  local db="$work/attacks.db"
  start_server "$db"
  server_pid=$started_pid
  local port=$started_port
  for i in $(seq 10); do curl -sf -o /dev/null "http://127.0.0.1:$port$(sed -n "${i}p" "$work/paths.txt")"; done
  curl -sf "http://127.0.0.1:$port/123/oerynread.php" -o "$work/attack-table.txt"

  # nginx serving the same table and a health file, and proxying /proxied/ to the server.
  mkdir -p "$work/attack-html/123" "$work/attack-nginx"
  cp "$work/attack-table.txt" "$work/attack-html/123/oerynread.php"
  echo ok >"$work/attack-html/healthz"
  chmod -R a+rX "$work/attack-html"
  local nginx_port=$((${BENCH_NGINX_PORT:-18481} + 1)) proxy_port=$((${BENCH_NGINX_PORT:-18481} + 2))
  cat >"$work/attack-nginx/nginx.conf" <<CONF
worker_processes auto;
daemon off;
pid $work/attack-nginx/nginx.pid;
error_log $work/attack-nginx/error.log;
worker_rlimit_nofile 20000;
events { worker_connections 9000; }
http {
  access_log off;
  client_body_temp_path $work/attack-nginx/body;
  proxy_temp_path $work/attack-nginx/proxy;
  fastcgi_temp_path $work/attack-nginx/fastcgi;
  uwsgi_temp_path $work/attack-nginx/uwsgi;
  scgi_temp_path $work/attack-nginx/scgi;
  server {
    listen 127.0.0.1:$nginx_port;
    root $work/attack-html;
    default_type text/plain;
  }
  upstream zorvik_hiscore {
    server 127.0.0.1:PROXIED_PORT;
    keepalive 64;
  }
  server {
    listen 127.0.0.1:$proxy_port;
    proxy_http_version 1.1;
    proxy_set_header Connection "";
    proxy_set_header X-Forwarded-For \$proxy_add_x_forwarded_for;
    proxy_connect_timeout 2s;
    proxy_read_timeout 15s;
    location / { proxy_pass http://zorvik_hiscore; }
  }
}
CONF

  # 1. 4,096 connections pipelining without reading, first: the memory a crowd leaves behind would
  # count as idle.
  local ours_pipe nginx_pipe
  ours_pipe=$("$crowd_tool" pipeline "$port" "$server_pid" 4096 /123/oerynread.php)
  # 2. 16 addresses x 256 connections in each attack pattern, and a normal client's 100 reads.
  local patterns=(idle busy midrequest slowheads pipeline)
  local -A ours_crowd nginx_crowd
  for pattern in "${patterns[@]}"; do
    sleep 1
    ours_crowd[$pattern]=$("$crowd_tool" crowd "$port" "$server_pid" 16 256 "$seconds" /healthz "$pattern")
  done
  kill "$server_pid" && wait "$server_pid" || true
  server_pid=""

  # 3. Another process holds the write lock: reads, 300 writes, and SIGTERM with writes waiting.
  start_server "$db" --write-deadline 5
  server_pid=$started_pid
  port=$started_port
  hold_lock "$db" 15
  local locked_reads locked_writes
  locked_writes=$("$crowd_tool" writes "$port" 300 spread <(sed -n '1001,1300p' "$work/paths.txt"))
  read -r locked_read_rps locked_read_p99 _ < <(seconds=5 run_wrk "http://127.0.0.1:$port/123/oerynread.php")
  ( "$crowd_tool" writes "$port" 50 127.0.0.3 <(sed -n '2001,2050p' "$work/paths.txt") >"$work/stop-writes.txt" ) &
  local stop_writers=$!
  sleep 0.5
  local stop_seconds
  stop_seconds=$(time_stop "$server_pid")
  server_pid=""
  wait "$stop_writers" || true
  kill "$lock_pid" 2>/dev/null && wait "$lock_pid" 2>/dev/null || true

  # 4. 300 writes through nginx to the server as a trusted proxy, during a 15 s lock.
  start_server "$db" --write-deadline 5 --trusted-proxy 127.0.0.1
  server_pid=$started_pid
  port=$started_port
  sed -i "s/PROXIED_PORT/$port/" "$work/attack-nginx/nginx.conf"
  "$nginx_bin" -c "$work/attack-nginx/nginx.conf" -p "$work/attack-nginx" &
  nginx_pid=$!
  for _ in $(seq 100); do
    curl -sf -o /dev/null "http://127.0.0.1:$nginx_port/123/oerynread.php" && break
    sleep 0.05
  done
  hold_lock "$db" 15
  local proxied_writes
  proxied_writes=$("$crowd_tool" writes "$proxy_port" 300 127.0.0.1 <(sed -n '3001,3300p' "$work/paths.txt"))
  kill "$lock_pid" 2>/dev/null && wait "$lock_pid" 2>/dev/null || true
  kill "$server_pid" && wait "$server_pid" || true
  server_pid=""

  # 5. PostgreSQL frozen (every process of a throw-away cluster stopped; its socket still takes
  # connections): reads, 300 writes, and SIGTERM with writes waiting.
  local pg_frozen="" pg_stop_seconds="-"
  local -a fw=(- - - - - -) sfw=(- - - - - -)
  if ls /usr/lib/postgresql/*/bin/initdb >/dev/null 2>&1; then
    frozen_pg_bin=$(dirname "$(ls /usr/lib/postgresql/*/bin/initdb | sort -V | tail -n 1)")
    frozen_pg="$work/pg-frozen"
    mkdir -p "$frozen_pg"
    [[ $(id -u) -eq 0 ]] && chown postgres: "$frozen_pg"
    "${as_postgres[@]}" "$frozen_pg_bin/initdb" -A trust -U postgres -D "$frozen_pg/data" >"$work/pg-frozen-init.log" 2>&1
    "${as_postgres[@]}" "$frozen_pg_bin/pg_ctl" -w -D "$frozen_pg/data" -l "$frozen_pg/log" \
      -o "-c listen_addresses= -k $frozen_pg" start >/dev/null
    start_server "postgresql://postgres@/postgres?host=$frozen_pg" --write-deadline 5
    server_pid=$started_pid
    port=$started_port
    curl -sf -o /dev/null "http://127.0.0.1:$port$(sed -n '5001p' "$work/paths.txt")"
    signal_cluster STOP "$frozen_pg"
    read -r -a fw <<<"$("$crowd_tool" writes "$port" 300 spread <(sed -n '5002,5301p' "$work/paths.txt"))"
    read -r frozen_read_rps frozen_read_p99 _ < <(seconds=5 run_wrk "http://127.0.0.1:$port/123/oerynread.php")
    ( "$crowd_tool" writes "$port" 50 127.0.0.3 <(sed -n '6001,6050p' "$work/paths.txt") >"$work/pg-stop-writes.txt" ) &
    stop_writers=$!
    sleep 0.5
    pg_stop_seconds=$(time_stop "$server_pid")
    server_pid=""
    wait "$stop_writers" || true
    read -r -a sfw <<<"$(cat "$work/pg-stop-writes.txt")"
    signal_cluster CONT "$frozen_pg"
    "${as_postgres[@]}" "$frozen_pg_bin/pg_ctl" -w -m fast -D "$frozen_pg/data" stop >/dev/null 2>&1 || true
    frozen_pg=""
    pg_frozen="reads during the freeze: $frozen_read_rps/s, p99 $frozen_read_p99 ms"
  fi

  # nginx against the same crowds.
  local nginx_pids
  nginx_pids=$(echo "$nginx_pid" $(pgrep -P "$nginx_pid") | tr ' ' ',')
  nginx_pipe=$("$crowd_tool" pipeline "$nginx_port" "$nginx_pids" 4096 /123/oerynread.php)
  for pattern in "${patterns[@]}"; do
    sleep 1
    nginx_crowd[$pattern]=$("$crowd_tool" crowd "$nginx_port" "$nginx_pids" 16 256 "$seconds" /healthz "$pattern")
  done
  read -r nginx_read_rps nginx_read_p99 _ < <(seconds=5 run_wrk "http://127.0.0.1:$nginx_port/123/oerynread.php")
  kill "$nginx_pid" && wait "$nginx_pid" || true
  nginx_pid=""

  local -a oc nc op np lw pw sw
  read -r -a op <<<"$ours_pipe"
  read -r -a np <<<"$nginx_pipe"
  read -r -a lw <<<"$locked_writes"
  read -r -a pw <<<"$proxied_writes"
  read -r -a sw <<<"$(cat "$work/stop-writes.txt")"
  echo
  echo "16 addresses x 256 connections attacking (reopened at once when closed), 100 table reads of a normal client"
  echo "(idle: silent; busy: a request every 4 s; midrequest: a request finished every 8 s with the next one's first"
  echo "byte in the same write; slowheads: a byte every 5 s, never a whole head; pipeline: requests never read)"
  printf '%-34s %9s %7s %8s %9s %9s %9s %10s\n' "" "answered" "in 1 s" "p50 ms" "p99 ms" "max ms" "reopened" "peak KiB"
  local crowd_verdicts=""
  for pattern in "${patterns[@]}"; do
    read -r -a oc <<<"${ours_crowd[$pattern]}"
    read -r -a nc <<<"${nginx_crowd[$pattern]}"
    printf '%-34s %9s %7s %8s %9s %9s %9s %10s\n' "zorvik-hiscore, $pattern" "${oc[@]}"
    printf '%-34s %9s %7s %8s %9s %9s %9s %10s\n' "nginx, $pattern" "${nc[@]}"
    crowd_verdicts+="$pattern ${oc[1]} ${oc[4]} ${nc[1]} ${nc[4]}"$'\n'
  done
  echo
  echo "4096 connections pipelining table reads, never reading an answer"
  printf '%-34s %10s %10s %16s %12s\n' "" "idle KiB" "peak KiB" "KiB/connection" "after KiB"
  printf '%-34s %10s %10s %16s %12s\n' "zorvik-hiscore" "${op[@]}"
  printf '%-34s %10s %10s %16s %12s\n' "nginx" "${np[@]}"
  echo
  echo "SQLite write lock held by another process for 15 s (--write-deadline 5)"
  printf '%-34s %6s %6s %6s %6s %11s %12s\n' "" "200" "503" "502" "other" "unanswered" "slowest s"
  printf '%-34s %6s %6s %6s %6s %11s %12s\n' "300 writes at once" "${lw[@]}"
  printf '%-34s %6s %6s %6s %6s %11s %12s\n' "300 writes through nginx" "${pw[@]}"
  printf '%-34s %6s %6s %6s %6s %11s %12s\n' "50 writes waiting at SIGTERM" "${sw[@]}"
  echo "reads during the lock: $locked_read_rps/s, p99 $locked_read_p99 ms (nginx's static table: $nginx_read_rps/s, p99 $nginx_read_p99 ms)"
  echo "SIGTERM to exit with the lock held: $stop_seconds s"
  echo
  echo "PostgreSQL frozen (SIGSTOP on every process of its cluster; --write-deadline 5)"
  printf '%-34s %6s %6s %6s %6s %11s %12s\n' "" "200" "503" "502" "other" "unanswered" "slowest s"
  printf '%-34s %6s %6s %6s %6s %11s %12s\n' "300 writes at once" "${fw[@]}"
  printf '%-34s %6s %6s %6s %6s %11s %12s\n' "50 writes waiting at SIGTERM" "${sfw[@]}"
  echo "${pg_frozen:-PostgreSQL is not installed: not measured}"
  echo "SIGTERM to exit with the database frozen: $pg_stop_seconds s"
  awk '{
    printf "normal reads among the %s crowd: %d of 100 within 1 s, slowest %.0f ms; nginx %d, slowest %.0f ms (target at least 95 within 1 s: %s)\n", $1, $2, $3, $4, $5, ($2 >= 95) ? "met" : "NOT met"
  }' <<<"${crowd_verdicts%$'\n'}"
  awk -v per="${op[2]}" -v nper="${np[2]}" -v lp99="$locked_read_p99" \
      -v l502="${lw[2]}" -v lun="${lw[4]}" -v lother="${lw[3]}" -v lslow="${lw[5]}" \
      -v p502="${pw[2]}" -v pun="${pw[4]}" -v pother="${pw[3]}" -v stop="$stop_seconds" \
      -v pgstop="$pg_stop_seconds" -v pgp99="${frozen_read_p99:-0}" -v pg503="${fw[1]}" -v pgslow="${fw[5]}" 'BEGIN {
    verdict = "met"; miss = "NOT met"
    printf "memory per pipelining connection: %.1f KiB, nginx %.1f KiB (target at most nginx'"'"'s: %s)\n", per, nper, (per <= nper) ? verdict : miss
    printf "read p99 with the database locked: %.2f ms (target under 10 ms: %s)\n", lp99, (lp99 < 10) ? verdict : miss
    printf "writes with the database locked all answered within the deadline: slowest %.2f s (target within 5 s: %s)\n", lslow, (l502 + lun + lother == 0 && lslow <= 5.3) ? verdict : miss
    printf "writes through nginx all answered, no 502: %s\n", (p502 + pun + pother == 0) ? verdict : miss
    printf "SIGTERM with the database locked: %.2f s (target within 5 s: %s)\n", stop, (stop < 5) ? verdict : miss
    if (pgstop != "-") {
      printf "PostgreSQL frozen: read p99 %.2f ms (target under 10 ms: %s), writes slowest %.2f s (target all 503 within 5 s: %s), SIGTERM %.2f s (target within 5 s: %s)\n", pgp99, (pgp99 < 10) ? verdict : miss, pgslow, (pg503 == 300 && pgslow <= 5.3) ? verdict : miss, pgstop, (pgstop < 5) ? verdict : miss
    }
  }'
}

if [[ "$mode" == attacks ]]; then
  run_attacks
  echo "load after the run: $(cut -d' ' -f1-3 /proc/loadavg)"
  exit 0
fi

# Our server on a free port, writes unlimited for the benchmark.
start_server "$work/hiscores.db"
server_pid=$started_pid
port=$started_port

read -r write_rps write_p99 write_errors < <(WRITE_PATHS="$work/paths.txt" run_wrk -s "$work/writes.lua" "http://127.0.0.1:$port")

curl -sf "http://127.0.0.1:$port/123/oerynread.php" -o "$work/table.txt"
read -r read_rps read_p99 read_errors < <(run_wrk "http://127.0.0.1:$port/123/oerynread.php")

# Prints "reads p50-ms p99-ms max-ms failed-reads rss-before-KiB rss-peak-KiB reopened open" of
# one run with slow and idle connections, and "status bytes-sent rss-before rss-peak" of a flood.
attack_runs() {
  local port=$1 pids=$2
  "$attack_tool" slow "$port" "$pids" "$slow_connections" "$idle_connections" "$seconds"
  "$attack_tool" flood "$port" "$pids" headers
  "$attack_tool" flood "$port" "$pids" line
}
{ read -r -a ours_slow; read -r -a ours_headers; read -r -a ours_line; } < <(attack_runs "$port" "$server_pid")
kill "$server_pid" && wait "$server_pid" || true
server_pid=""

# nginx with the same table as a static file.
mkdir -p "$work/html/123" "$work/nginx"
cp "$work/table.txt" "$work/html/123/oerynread.php"
chmod -R a+rX "$work/html"
nginx_port=${BENCH_NGINX_PORT:-18481}
cat >"$work/nginx/nginx.conf" <<CONF
worker_processes auto;
daemon off;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
worker_rlimit_nofile 16384;
events { worker_connections 8192; }
http {
  access_log $work/nginx/access.log;
  client_body_temp_path $work/nginx/body;
  proxy_temp_path $work/nginx/proxy;
  fastcgi_temp_path $work/nginx/fastcgi;
  uwsgi_temp_path $work/nginx/uwsgi;
  scgi_temp_path $work/nginx/scgi;
  server {
    listen 127.0.0.1:$nginx_port;
    root $work/html;
    default_type text/plain;
  }
}
CONF
"$nginx_bin" -c "$work/nginx/nginx.conf" -p "$work/nginx" &
nginx_pid=$!
for _ in $(seq 100); do
  curl -sf -o /dev/null "http://127.0.0.1:$nginx_port/123/oerynread.php" && break
  sleep 0.05
done
cmp -s <(curl -s "http://127.0.0.1:$nginx_port/123/oerynread.php") "$work/table.txt" ||
  { echo "nginx does not serve the table" >&2; exit 1; }
read -r nginx_rps nginx_p99 nginx_errors < <(run_wrk "http://127.0.0.1:$nginx_port/123/oerynread.php")
nginx_pids=$(echo "$nginx_pid" $(pgrep -P "$nginx_pid") | tr ' ' ',')
{ read -r -a nginx_slow; read -r -a nginx_headers; read -r -a nginx_line; } < <(attack_runs "$nginx_port" "$nginx_pids")

echo
echo "loopback, wrk -t$threads -c$connections -d${seconds}s, $(nproc) cores"
printf '%-34s %12s %10s %8s\n' "" "requests/s" "p99 ms" "non-2xx"
printf '%-34s %12s %10s %8s\n' "zorvik-hiscore write (distinct rows)" "$write_rps" "$write_p99" "$write_errors"
printf '%-34s %12s %10s %8s\n' "zorvik-hiscore read" "$read_rps" "$read_p99" "$read_errors"
printf '%-34s %12s %10s %8s\n' "nginx static table" "$nginx_rps" "$nginx_p99" "$nginx_errors"

echo
echo "$slow_connections slow + $idle_connections idle connections for ${seconds}s, a table read every 20 ms on a fresh connection"
printf '%-34s %8s %8s %8s %8s %7s %10s %10s\n' "" "reads" "p50 ms" "p99 ms" "max ms" "failed" "RSS KiB" "peak KiB"
printf '%-34s %8s %8s %8s %8s %7s %10s %10s\n' "zorvik-hiscore" "${ours_slow[@]:0:7}"
printf '%-34s %8s %8s %8s %8s %7s %10s %10s\n' "nginx" "${nginx_slow[@]:0:7}"
echo
echo "one client flooding (answer, bytes sent, resident memory before and at peak in KiB)"
printf '%-34s %8s %12s %10s %10s\n' "" "answer" "sent" "before" "peak"
printf '%-34s %8s %12s %10s %10s\n' "zorvik-hiscore 64 MB of headers" "${ours_headers[@]}"
printf '%-34s %8s %12s %10s %10s\n' "zorvik-hiscore 256 MB request line" "${ours_line[@]}"
printf '%-34s %8s %12s %10s %10s\n' "nginx 64 MB of headers" "${nginx_headers[@]}"
printf '%-34s %8s %12s %10s %10s\n' "nginx 256 MB request line" "${nginx_line[@]}"
echo
awk -v ours="$read_rps" -v theirs="$nginx_rps" -v p99="$read_p99" -v wrps="$write_rps" -v wp99="$write_p99" \
    -v slowp99="${ours_slow[2]}" -v slowfailed="${ours_slow[4]}" -v slowpeak="${ours_slow[6]}" \
    -v hgrow="$((ours_headers[3] - ours_headers[2]))" -v lgrow="$((ours_line[3] - ours_line[2]))" 'BEGIN {
  verdict = "met"; miss = "NOT met"
  ratio = ours / theirs
  printf "read throughput ratio zorvik-hiscore / nginx: %.2f (target at least 1.0: %s)\n", ratio, (ratio >= 1.0) ? verdict : miss
  printf "read p99: %.2f ms (target under 10 ms: %s)\n", p99, (p99 < 10) ? verdict : miss
  printf "durable writes: %.0f/s (target at least 5000: %s), p99 %.2f ms (target under 50 ms: %s)\n", wrps, (wrps >= 5000) ? verdict : miss, wp99, (wp99 < 50) ? verdict : miss
  printf "read p99 among slow and idle connections: %.2f ms, %d failed (target under 50 ms: %s)\n", slowp99, slowfailed, (slowp99 < 50 && slowfailed == 0) ? verdict : miss
  printf "resident memory with them: %.1f MB (target under 64 MB: %s)\n", slowpeak / 1024, (slowpeak < 65536) ? verdict : miss
  printf "memory growth from 64 MB of headers: %d KiB, from a 256 MB request line: %d KiB (target under 1 MB: %s)\n", hgrow, lgrow, (hgrow < 1024 && lgrow < 1024) ? verdict : miss
}'
kill "$nginx_pid" && wait "$nginx_pid" || true
nginx_pid=""
run_attacks
echo "load after the run: $(cut -d' ' -f1-3 /proc/loadavg)"
