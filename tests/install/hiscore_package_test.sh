#!/usr/bin/env bash
# The hiscore server's Debian package: built by cpack beside the game's, unpacked into a temporary
# root and checked there: its files and their modes, its control fields, the systemd units (their
# user, state folder and hardening, accepted by systemd-analyze verify against that root), the
# default settings, the maintainer scripts (run with stand-ins for the system's user and service
# tools), and the packaged server started with the very command line its unit gives.
# Usage: hiscore_package_test.sh BUILD_FOLDER
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/zorvik-hiscore-package-test.XXXXXX")
server_pid=""
trap '[[ -n "$server_pid" ]] && kill "$server_pid" 2>/dev/null; rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

echo "== cpack"
cpack --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log" >&2; exit 1; }
debs=("$work"/package/zorvik-hiscore_*_amd64.deb)
[[ ${#debs[@]} -eq 1 && -f "${debs[0]}" ]] || { fail "cpack made no single zorvik-hiscore_VERSION_amd64.deb"; exit 1; }
deb=${debs[0]}
version=$(dpkg-deb -f "$deb" Version)
[[ "$deb" == */zorvik-hiscore_${version}_amd64.deb ]] || fail "the file name does not carry the version $version"
[[ -f "$work/package/zorvik_${version}_amd64.deb" ]] || fail "the game's own package is gone"
dpkg-deb -c "$work/package/zorvik_${version}_amd64.deb" | grep -q hiscore && fail "the game's package holds server files"

echo "== control"
[[ $(dpkg-deb -f "$deb" Package) == zorvik-hiscore ]] || fail "the package is not named zorvik-hiscore"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libsqlite3 libpq5 passwd; do
  grep -q "$library" <<<"$depends" || fail "Depends lacks $library: $depends"
done
dpkg-deb -e "$deb" "$work/control"
[[ $(cat "$work/control/conffiles") == /etc/default/zorvik-hiscore ]] || fail "conffiles is not /etc/default/zorvik-hiscore"
for script in postinst prerm postrm; do
  [[ -x "$work/control/$script" ]] || fail "$script is missing or not executable"
  sh -n "$work/control/$script" || fail "$script is no valid shell script"
done

echo "== files"
expected="-rw------- ./etc/default/zorvik-hiscore
-rwxr-xr-x ./usr/bin/zorvik-hiscore
-rw-r--r-- ./usr/lib/systemd/system/zorvik-hiscore.service
-rw-r--r-- ./usr/lib/systemd/system/zorvik-hiscore@.service
-rw-r--r-- ./usr/share/doc/zorvik-hiscore/changelog.gz
-rw-r--r-- ./usr/share/doc/zorvik-hiscore/copyright"
listed=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $1, $6}' | sort -k2)
[[ "$listed" == "$expected" ]] || fail "the package holds:
$listed
instead of:
$expected"
owners=$(dpkg-deb -c "$deb" | awk '{print $2}' | sort -u)
[[ "$owners" == root/root ]] || fail "files not owned by root: $owners"
root="$work/root"
dpkg-deb -x "$deb" "$root"

echo "== documentation"
doc="$root/usr/share/doc/zorvik-hiscore"
[[ $(head -n 1 "$doc/copyright" 2>/dev/null) == "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ]] ||
  fail "the copyright file is not in Debian's machine-readable format"
grep -q "^Copyright: " "$doc/copyright" 2>/dev/null && grep -q "^License: " "$doc/copyright" ||
  fail "the copyright file names no copyright or license"
changelog=$(gzip -dc "$doc/changelog.gz" 2>/dev/null) || fail "changelog.gz is no gzip file"
[[ $(head -n 1 <<<"$changelog") == "zorvik-hiscore ($version) unstable; urgency=medium" ]] ||
  fail "the changelog does not begin with this version: $(head -n 1 <<<"$changelog")"
grep -qE "^ -- .+ <.+>  [A-Z][a-z]{2}, [0-9]{2} [A-Z][a-z]{2} [0-9]{4} [0-9:]{8} [+-][0-9]{4}$" <<<"$changelog" ||
  fail "the changelog entry has no signature line"

echo "== units"
units="$root/usr/lib/systemd/system"
for unit in zorvik-hiscore.service zorvik-hiscore@.service; do
  for line in User=zorvik Group=zorvik StateDirectory=zorvik WorkingDirectory=/var/lib/zorvik \
      EnvironmentFile=/etc/default/zorvik-hiscore NoNewPrivileges=yes ProtectSystem=strict ProtectHome=yes \
      PrivateTmp=yes PrivateDevices=yes CapabilityBoundingSet= RestrictAddressFamilies='AF_INET AF_INET6 AF_UNIX' \
      WantedBy=multi-user.target; do
    grep -qxF "$line" "$units/$unit" || fail "$unit lacks $line"
  done
done
grep -qxF 'ExecStart=/usr/bin/zorvik-hiscore --listen ${LISTEN} --db ${DB} $OPTIONS' "$units/zorvik-hiscore.service" ||
  fail "zorvik-hiscore.service does not start the server with the default file's settings"
grep -qxF 'ExecStart=/usr/bin/zorvik-hiscore --listen 127.0.0.1:%i --trusted-proxy 127.0.0.1 --db ${DB} $OPTIONS' \
  "$units/zorvik-hiscore@.service" ||
  fail "zorvik-hiscore@.service does not listen on its instance's port behind a proxy on the same machine"
# systemd-analyze reads the units against the unpacked root, which needs the system's own units
# (the targets the service is ordered after) beside the package's.
cp -rn /usr/lib/systemd/system/. "$units/"
for unit in zorvik-hiscore.service zorvik-hiscore@8081.service; do
  if ! said=$(cd "$work" && systemd-analyze verify --root="$root" "$units/$unit" 2>&1) || [[ -n "$said" ]]; then
    fail "systemd-analyze verify $unit: $said"
  fi
done

echo "== default settings"
defaults="$root/etc/default/zorvik-hiscore"
# shellcheck disable=SC1090
(set -u; . "$defaults"; [[ "$LISTEN" == 127.0.0.1:8080 && "$DB" == /var/lib/zorvik/hiscores.db && -z "$OPTIONS" ]]) ||
  fail "the default settings are not LISTEN=127.0.0.1:8080, DB=/var/lib/zorvik/hiscores.db and no OPTIONS"

echo "== maintainer scripts, with stand-ins for the system's tools"
mkdir -p "$work/bin"
for tool in useradd install systemctl; do
  printf '#!/bin/sh\necho "%s $*" >>"%s/calls"\n' "$tool" "$work" >"$work/bin/$tool"
done
printf '#!/bin/sh\n[ -f "%s/user-exists" ]\n' "$work" >"$work/bin/getent"
chmod +x "$work"/bin/*
run_script() { PATH="$work/bin:$PATH" sh "$work/control/$1" "${@:2}" || fail "$1 $* ended with status $?"; }
run_script postinst configure
grep -q "^useradd --system --user-group --home-dir /var/lib/zorvik .* zorvik$" "$work/calls" ||
  fail "postinst did not create the system user zorvik: $(cat "$work/calls")"
grep -qx "install -d -o zorvik -g zorvik -m 0750 /var/lib/zorvik" "$work/calls" || fail "postinst made no /var/lib/zorvik"
touch "$work/user-exists"
: >"$work/calls"
run_script postinst configure
grep -q "^useradd" "$work/calls" && fail "postinst made the user a second time"
: >"$work/calls"
run_script postinst abort-upgrade
[[ ! -s "$work/calls" ]] || fail "postinst abort-upgrade did: $(cat "$work/calls")"
run_script prerm remove
# What enabling the units made, in a root of the test's own: purging removes the package's links,
# the instances' among them, and nothing else.
wants="$work/purge-root/etc/systemd/system/multi-user.target.wants"
mkdir -p "$wants"
for unit in zorvik-hiscore.service zorvik-hiscore@8081.service zorvik-hiscore@8082.service; do
  ln -s "/usr/lib/systemd/system/${unit/@[0-9]*./@.}" "$wants/$unit"
done
ln -s /usr/lib/systemd/system/other.service "$wants/other.service"
DPKG_ROOT="$work/purge-root" run_script postrm remove
[[ -L "$wants/zorvik-hiscore@8081.service" ]] || fail "postrm remove took the instances' links: only a purge does"
DPKG_ROOT="$work/purge-root" run_script postrm purge
left=$(cd "$wants" && ls)
[[ "$left" == other.service ]] || fail "after a purge multi-user.target.wants holds: $left"

echo "== the packaged server, started as its unit starts it"
read -r -a options < <(set -u; . "$defaults"; echo "$OPTIONS")
: >"$work/server.log"  # there before the loop reads it: a failed read would end this script
"$root/usr/bin/zorvik-hiscore" --listen 127.0.0.1:0 --db "$work/hiscores.db" "${options[@]}" >>"$work/server.log" 2>&1 &
server_pid=$!
port=""
for _ in $(seq 100); do
  port=$(sed -n 's/^zorvik-hiscore listening on 127\.0\.0\.1:\([0-9]*\),.*/\1/p' "$work/server.log")
  [[ -n "$port" ]] && break
  kill -0 "$server_pid" 2>/dev/null || break
  sleep 0.1
done
if [[ -z "$port" ]]; then
  fail "the packaged server did not start: $(cat "$work/server.log")"
else
  [[ $(curl -s -o /dev/null -w '%{http_code}' --max-time 5 "http://127.0.0.1:$port/healthz") == 200 ]] ||
    fail "the packaged server does not answer /healthz"
  kill -TERM "$server_pid"
  wait "$server_pid" || fail "the packaged server ended with status $? on SIGTERM"
  server_pid=""
fi

if ((failures > 0)); then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "all hiscore package checks passed"
