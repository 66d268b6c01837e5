#!/usr/bin/env bash
# Load benchmark of the hiscore server on loopback: requests per second and p99 latency of the write
# and the read path (wrk, 64 connections), beside nginx serving the same table as a static file.
# Installs wrk and nginx from Debian when missing. Usage: bench/server_load.sh [BUILD_DIR] [SECONDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
seconds=${2:-10}
connections=64
threads=2
server="$build/zorvik-hiscore"
paths_tool="$build/bench/bench_server_write_paths"
for needed in "$server" "$paths_tool"; do
  [[ -x "$needed" ]] || { echo "missing $needed: build the zorvik-hiscore and bench_server_write_paths targets" >&2; exit 1; }
done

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
events { worker_connections 1024; }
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

echo
echo "loopback, wrk -t$threads -c$connections -d${seconds}s, $(nproc) cores"
printf '%-34s %12s %10s %8s\n' "" "requests/s" "p99 ms" "non-2xx"
printf '%-34s %12s %10s %8s\n' "zorvik-hiscore write (distinct rows)" "$write_rps" "$write_p99" "$write_errors"
printf '%-34s %12s %10s %8s\n' "zorvik-hiscore read" "$read_rps" "$read_p99" "$read_errors"
printf '%-34s %12s %10s %8s\n' "nginx static table" "$nginx_rps" "$nginx_p99" "$nginx_errors"
awk -v ours="$read_rps" -v theirs="$nginx_rps" -v p99="$read_p99" 'BEGIN {
  ratio = ours / theirs
  printf "read throughput ratio zorvik-hiscore / nginx: %.2f (target at least 0.50: %s)\n", ratio, (ratio >= 0.5) ? "met" : "NOT met"
  printf "read p99: %.2f ms (target under 10 ms: %s)\n", p99, (p99 < 10) ? "met" : "NOT met"
}'
