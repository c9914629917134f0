#!/usr/bin/env bash
# Large covers: the real program started with each picture as its cover
# (Config/Portada.txt naming it), 10000 x 10000 unless said; reports the time
# from exec to the cover's first paint (the program marks it through
# LIRANA_BENCH_LOG) and the process's peak resident memory (VmHWM) 2 s after,
# each beside the load average of that moment; the default cover first, for
# the program's own share.
#   bench/bigcovers.sh [BUILD_DIR] [runs]   (on an X display: tests/support/own-display.sh gives one)
#   LIRANA_PROGRAM=<program folder> bench/bigcovers.sh ...   another build's program
set -euo pipefail
. "$(dirname "$0")/common.sh"
bench_prepare bench_bigcovers "${1:-}"
cmake --build "$build" -j2 --target Lirana >/dev/null
runs="${2:-3}"

bench_program_folder "${LIRANA_PROGRAM:-$build/Lirana}"

covers="interlaced-png:png deflate-tiff:tif png:png tiled-tiff:tif jpeg:jpg"
for c in $covers; do
  "$build/bench/bench_bigcovers" "${c%%:*}" 10000x10000 "$work/${c%%:*}.${c#*:}"
done

log="$work/marks"
one_start() { # cover, or none for the default one -> "ms peak-MiB load"
  if [ -n "$1" ]; then printf '%s' "$1" > "$program/Config/Portada.txt"
  else rm -f "$program/Config/Portada.txt"; fi
  bench_run_to_mark "$log" cover "$program/Lirana"
  nap 2
  echo "$mark_ms $(awk '/VmHWM/ { printf "%.1f", $2 / 1024 }' /proc/$pid/status) $(cut -d' ' -f1 /proc/loadavg)"
  kill $pid; wait $pid 2>/dev/null || true
}
echo "program: ${LIRANA_PROGRAM:-$build/Lirana}"
printf '%-16s %10s %12s %s\n' cover "ms" "VmHWM MiB" "load (1 min)"
for _ in $(seq "$runs"); do
  read -r ms mib load < <(one_start "")
  printf '%-16s %10s %12s %s\n' "default cover" "$ms" "$mib" "$load"
  for c in $covers; do
    read -r ms mib load < <(one_start "$work/${c%%:*}.${c#*:}")
    printf '%-16s %10s %12s %s\n' "${c%%:*}" "$ms" "$mib" "$load"
  done
done
echo "load average at the end: $(cat /proc/loadavg)"
