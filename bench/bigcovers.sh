#!/usr/bin/env bash
# Large covers: the real program started with each picture as its cover
# (Config/Portada.txt naming it), 10000 x 10000 unless said; reports the time
# from exec to the cover's first paint (the program marks it through
# LIRANA_BENCH_LOG) and the process's peak resident memory (VmHWM) 2 s after,
# each beside the load average of that moment.
#   bench/bigcovers.sh [BUILD_DIR] [runs]
#   LIRANA_PROGRAM=<program folder> bench/bigcovers.sh ...   another build's program
set -euo pipefail
. "$(dirname "$0")/common.sh"
bench_prepare bench_bigcovers "${1:-}"
cmake --build "$build" -j2 --target Lirana >/dev/null
runs="${2:-3}"

program="$work/Lirana"
cp -r "${LIRANA_PROGRAM:-$build/Lirana}" "$program"
rm -rf "$program/LMUSIC" && mkdir "$program/LMUSIC"
: > "$program/LMUSIC/$(bench_sample_marker)"

covers="interlaced-png:png deflate-tiff:tif png:png tiled-tiff:tif jpeg:jpg"
for c in $covers; do
  "$build/bench/bench_bigcovers" "${c%%:*}" 10000x10000 "$work/${c%%:*}.${c#*:}"
done

log="$work/marks"
mkfifo "$work/never"
exec {never}<>"$work/never"
nap() { read -r -t "$1" -u "$never" || true; }
one_start() { # cover -> "ms peak-MiB load"
  local pid t0 t1="" i l lines
  printf '%s' "$1" > "$program/Config/Portada.txt"
  rm -f "$log"
  t0=${EPOCHREALTIME/./}
  LIRANA_BENCH_LOG="$log" "$program/Lirana" >/dev/null 2>&1 &
  pid=$!
  for (( i = 0; i < 12000; i++ )); do # 120 s at most
    nap 0.01
    [ -f "$log" ] || continue
    mapfile -t lines < "$log"
    for l in "${lines[@]}"; do [[ $l == "cover "* ]] && t1=$(( ${l#cover } / 1000 )); done
    [ -n "$t1" ] && break
  done
  nap 2
  echo "$(( ${t1:-0} > 0 ? (t1 - t0) / 1000 : -1 )) $(awk '/VmHWM/ { printf "%.1f", $2 / 1024 }' /proc/$pid/status) $(cut -d' ' -f1 /proc/loadavg)"
  kill $pid; wait $pid 2>/dev/null || true
}
echo "program: ${LIRANA_PROGRAM:-$build/Lirana}"
printf '%-16s %10s %12s %s\n' cover "ms" "VmHWM MiB" "load (1 min)"
for _ in $(seq "$runs"); do
  for c in $covers; do
    read -r ms mib load < <(one_start "$work/${c%%:*}.${c#*:}")
    printf '%-16s %10s %12s %s\n' "${c%%:*}" "$ms" "$mib" "$load"
  done
done
echo "load average at the end: $(cat /proc/loadavg)"
