#!/usr/bin/env bash
# Start-up of the Linux letterloom beside letterloom.exe under Wine: time to the main window and peak memory, medians and ratios.
#
#   tools/with-display bench/startup_compare.sh LINUX_LETTERLOOM WIN32_STARTUP_BENCH_EXE [STARTS]
#
# LINUX_LETTERLOOM is the Qt program (build/letterloom); WIN32_STARTUP_BENCH_EXE is
# build-windows/bench/win32_startup_bench.exe, which starts the letterloom.exe built beside it.
# Needs an X display (tools/with-display gives a private one), xdotool, and WINEPREFIX set to
# the build's prefix (build-windows/wine) so that Wine never makes one in the home folder.
#
# Each start is in a fresh temporary folder whose prefs.lng already names a language, so the
# main window comes at once. Linux: from the fork to the window being mapped (xdotool polled),
# then VmHWM from /proc a moment later. Windows: from CreateProcess to the window being visible,
# then the peak working set a moment later (the same 0.5 s).
set -euo pipefail

[ $# -ge 2 ] || { sed -n '4,5p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 1; }
linux_program=$(realpath "$1")
windows_bench=$(realpath "$2")
starts=${3:-10}
[ -x "$linux_program" ] || { echo "startup_compare: no program $linux_program" >&2; exit 1; }
[ -f "$windows_bench" ] || { echo "startup_compare: no benchmark $windows_bench" >&2; exit 1; }
[ -n "${DISPLAY:-}" ] || { echo "startup_compare: no X display (run it under tools/with-display)" >&2; exit 1; }
[ -n "${WINEPREFIX:-}" ] || { echo "startup_compare: set WINEPREFIX (build-windows/wine)" >&2; exit 1; }
command -v xdotool >/dev/null || { echo "startup_compare: xdotool is not installed" >&2; exit 1; }

# The main window's title shows the version the program itself gives (dots matched as dots).
version=$("$linux_program" --version)  # answered before any window
version=${version#letterloom }
main_title="^LETTERLOOM by ORVANTO v${version//./\\.}\$"
start_limit_ns=30000000000  # a start that shows no window within 30 s has failed
settle=0.5                  # as kSettleMs in win32_startup_bench.cpp
work=$(mktemp -d)
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The middle value; for an even count, the mean of the two middle ones (as the benchmark's).
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR == 0 ? 0 : NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }

# One start of the Linux program: sets ms and kib. It runs in this shell, so that the EXIT
# trap ends a program that never showed its window.
linux_start() {
  local folder begin now
  folder=$(mktemp -d "$work/start-XXXXXX")
  printf '[Fran\xe7ais]\r\nLNG = 0\r\n[English]\r\nLNG = 1\r\n[Deutsch]\r\nLNG = 0\r\n[LASTDIR]\r\nc:\\ = \r\nc:\\ = \r\n' \
    >"$folder/prefs.lng"
  begin=$(date +%s%N)
  (cd "$folder" && exec "$linux_program") >"$work/linux.log" 2>&1 &
  pid=$!
  until xdotool search --onlyvisible --name "$main_title" >/dev/null 2>&1; do
    now=$(date +%s%N)
    if ! kill -0 "$pid" 2>/dev/null || [ $((now - begin)) -gt $start_limit_ns ]; then
      echo "startup_compare: the Linux program showed no main window" >&2
      cat "$work/linux.log" >&2
      exit 1
    fi
  done
  now=$(date +%s%N)
  sleep "$settle"
  local hwm
  hwm=$(awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status")
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  pid=""
  rm -rf "$folder"
  ms=$(awk -v ns=$((now - begin)) 'BEGIN { printf "%.1f", ns / 1e6 }')
  kib=$hwm
}

echo "startup_compare: $starts starts of each, on display $DISPLAY"
: >"$work/linux"
for i in $(seq "$starts"); do
  linux_start
  printf 'linux start %2d: main window after %7.1f ms, VmHWM %6.1f MiB\n' "$i" "$ms" "$(awk -v k="$kib" 'BEGIN { print k / 1024 }')"
  echo "$ms $kib" >>"$work/linux"
done
linux_ms=$(cut -d' ' -f1 "$work/linux" | median)
linux_mib=$(cut -d' ' -f2 "$work/linux" | median | awk '{ printf "%.1f", $1 / 1024 }')

wine "$windows_bench" "$starts" | tee "$work/windows" | sed 's/^/wine  /'
read -r windows_ms windows_mib < <(sed -n 's/^RESULT startup_ms=\([0-9.]*\) peak_mib=\([0-9.]*\).*/\1 \2/p' "$work/windows")
[ -n "${windows_mib:-}" ] || { echo "startup_compare: the Windows benchmark gave no result" >&2; exit 1; }

awk -v lm="$linux_ms" -v wm="$windows_ms" -v lk="$linux_mib" -v wk="$windows_mib" 'BEGIN {
  printf "\n%-34s %14s %16s %14s\n", "median of the starts", "Linux (Qt)", "Windows (Wine)", "Wine / Linux"
  printf "%-34s %11.1f ms %13.1f ms %14.2f\n", "start to the main window", lm, wm, wm / lm
  printf "%-34s %10.1f MiB %12.1f MiB %14.2f\n", "peak memory (VmHWM / working set)", lk, wk, wk / lk
}'
