#!/usr/bin/env bash
# Load benchmark of the hiscore server on loopback, beside nginx serving the same table as a static
# file in the same run: requests per second and p99 latency of the write and the read path (wrk,
# 64 connections); a normal read's latency and the resident memory while 1,000 slow (a byte a
# second) and 1,000 idle connections are open; the memory growth from one client sending 64 MB of
# header lines or a 256 MB request line. Installs wrk and nginx from Debian when missing.
# Usage: bench/server_load.sh [BUILD_DIR] [SECONDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
seconds=${2:-10}
connections=64
threads=2
server="$build/zorvik-hiscore"
paths_tool="$build/bench/bench_server_write_paths"
attack_tool="$build/bench/bench_server_slow_clients"
for needed in "$server" "$paths_tool" "$attack_tool"; do
  [[ -x "$needed" ]] || {
    echo "missing $needed: build zorvik-hiscore, bench_server_write_paths and bench_server_slow_clients" >&2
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
cleanup() {
  [[ -n "$server_pid" ]] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null || true
  [[ -n "$nginx_pid" ]] && kill "$nginx_pid" 2>/dev/null && wait "$nginx_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Our server on a free port, writes unlimited for the benchmark.
"$server" --listen 127.0.0.1:0 --db "$work/hiscores.db" --write-limit 0 >"$work/server.log" 2>&1 &
server_pid=$!
for _ in $(seq 100); do
  port=$(sed -n 's/.*listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$work/server.log")
  [[ -n "$port" ]] && break
  sleep 0.05
done
[[ -n "${port:-}" ]] || { echo "zorvik-hiscore did not start:" >&2; cat "$work/server.log" >&2; exit 1; }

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
echo "load after the run: $(cut -d' ' -f1-3 /proc/loadavg)"
