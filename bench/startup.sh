#!/usr/bin/env bash
# Start-up time (exec to the window mapped) and resident memory of the idle
# program. Needs an X display and a built program folder.
#   bench/startup.sh [build/Lirana] [runs]
set -euo pipefail
program_dir="${1:-build/Lirana}"
runs="${2:-7}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp -r "$program_dir"/. "$work/"
rm -rf "$work/LMUSIC"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"

times=()
for _ in $(seq "$runs"); do
  start=$(date +%s%N)
  "$work/Lirana" >/dev/null 2>&1 &
  pid=$!
  until xdotool search --all --onlyvisible --pid "$pid" --name '^Fandel$' >/dev/null 2>&1; do
    sleep 0.005
  done
  end=$(date +%s%N)
  times+=($(( (end - start) / 1000000 )))
  sleep 3
  rss=$(awk '/VmRSS/ {print $2}' "/proc/$pid/status")
  kill "$pid"; wait "$pid" 2>/dev/null || true
done
sorted=($(printf '%s\n' "${times[@]}" | sort -n))
echo "start-up ms: ${times[*]}"
echo "median start-up: ${sorted[$(( runs / 2 ))]} ms"
echo "idle resident memory (last run, 3 s after start): $(( rss / 1024 )) MiB"
