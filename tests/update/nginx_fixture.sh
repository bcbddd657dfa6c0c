#!/usr/bin/env bash
# Starts and stops the update server of a test run: nginx on a free loopback port serving a folder laid out by tools/publish-update.
#
#   nginx_fixture.sh start DIR [ZIP]   publishes ZIP (when it exists; else a small zip made here)
#                                      in DIR/www as version 2.1, and in DIR/www/same as the
#                                      project's own version, signed with a throw-away key pair
#                                      (DIR/update.secret, DIR/update.pub); starts nginx and
#                                      writes its port to DIR/port once it answers
#   nginx_fixture.sh stop DIR          stops that nginx and removes DIR
# Programs that cannot start nginx themselves (the Windows tests under Wine) use it as a ctest
# fixture; DIR/www/fr/downloads/letterloom.zip is the archive they should receive.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
publish="$here/../../tools/publish-update"
nginx=/usr/sbin/nginx
attempts=3
ready_polls=200  # of 25 ms each

fail() { echo "nginx_fixture: $*" >&2; exit 1; }

# A port on the loopback interface that nothing answers on now.
closed_port() {
  local port
  while :; do
    port=$((20000 + RANDOM % 40000))
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null || { echo "$port"; return; }
  done
}

answers() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

# 5120 bytes: every byte value, twenty times over.
every_byte() {
  local i escapes="" octal
  for ((i = 0; i < 256; i++)); do
    printf -v octal '\\%03o' "$i"
    escapes+=$octal
  done
  for ((i = 0; i < 20; i++)); do printf "$escapes"; done
}

# Whether PID is the nginx this fixture started for DIR and still running: nginx writes its
# pid to DIR/nginx.pid and removes that file as it ends (a stale pid may name another process).
ours() {
  [ "$(cat "$2/nginx.pid" 2>/dev/null)" = "$1" ] && kill -0 "$1" 2>/dev/null
}

# Writes DIR/nginx.conf from the tests' template for PORT.
configure() {
  local dir=$1 port=$2 user=""
  # A root master's workers would otherwise run as an unprivileged user that may not read DIR.
  [ "$(id -u)" -ne 0 ] || user="user $(id -un);"
  sed -e "s|@PREFIX@|$dir|g" -e "s|@PORT@|$port|g" -e "s|@USER@|$user|g" -e "s|@ROOT@|$dir/www|g" \
    "$here/nginx.conf.in" >"$dir/nginx.conf"
}

# Starts nginx in the background; succeeds once it answers on PORT, fails when it ends first.
start_nginx() {
  local dir=$1 port=$2 pid poll
  configure "$dir" "$port"
  # Its output goes to a file: ctest waits for whoever holds the test's output open.
  "$nginx" -p "$dir/" -c "$dir/nginx.conf" -e "$dir/error.log" </dev/null >>"$dir/nginx.out" 2>&1 &
  pid=$!
  for ((poll = 0; poll < ready_polls; poll++)); do
    kill -0 "$pid" 2>/dev/null || return 1
    if answers "$port"; then
      echo "$pid" >"$dir/nginx.pid.fixture"
      return 0
    fi
    sleep 0.025
  done
  kill "$pid" 2>/dev/null || true
  return 1
}

cmd_start() {
  local dir=$1 zip=${2:-} port attempt
  [ -x "$nginx" ] || fail "$nginx is missing: install nginx-light (tools/windows-deps packages)"
  cmd_stop "$dir"
  mkdir -p "$dir/temp" "$dir/www"
  dir=$(cd "$dir" && pwd)
  if [ -z "$zip" ] || [ ! -f "$zip" ]; then
    # No release zip yet: any whole zip archive shows the road.
    mkdir -p "$dir/small/letterloom"
    printf 'Letterloom 2.1\r\n' >"$dir/small/letterloom/README.txt"
    every_byte >"$dir/small/letterloom/letterloom.bin"
    # Info-ZIP's zip: libarchive's (cmake -E tar) leaves sizes to data descriptors, which the
    # program's consistency check (libzip's ZIP_CHECKCONS) refuses.
    (cd "$dir/small" && zip -X -q -r ../small.zip letterloom)
    zip="$dir/small.zip"
  fi
  "$publish" --new-key "$dir/update.secret" "$dir/update.pub" >/dev/null
  "$publish" --key "$dir/update.secret" --version 2.1 --zip "$zip" "$dir/www"
  "$publish" --key "$dir/update.secret" --zip "$zip" "$dir/www/same"
  for ((attempt = 0; attempt < attempts; attempt++)); do
    port=$(closed_port)
    if start_nginx "$dir" "$port"; then
      echo "$port" >"$dir/port"
      echo "nginx_fixture: nginx serves $dir/www on 127.0.0.1:$port"
      return 0
    fi
  done
  cat "$dir/error.log" "$dir/nginx.out" >&2 2>/dev/null || true
  fail "nginx did not start"
}

cmd_stop() {
  local dir=$1 pid poll
  [ -d "$dir" ] || return 0
  dir=$(cd "$dir" && pwd)
  if [ -f "$dir/nginx.pid.fixture" ]; then
    pid=$(cat "$dir/nginx.pid.fixture")
    if ours "$pid" "$dir"; then
      kill "$pid"
      # nginx removes its pid file as it ends; the process itself lingers until the init
      # process reaps it (the start script that was its parent is gone).
      poll=0
      while [ -e "$dir/nginx.pid" ] && ((poll++ < ready_polls)); do sleep 0.025; done
    fi
  fi
  rm -rf "$dir"
}

case "${1:-}" in
  start) [ $# -ge 2 ] && [ $# -le 3 ] || fail "usage: $0 start DIR [ZIP]"; cmd_start "$2" "${3:-}" ;;
  stop) [ $# -eq 2 ] || fail "usage: $0 stop DIR"; cmd_stop "$2" ;;
  *) sed -n '2,11p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 1 ;;
esac
