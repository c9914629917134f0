#!/usr/bin/env bash
# Start-up: exec to the cover painted, and resident memory 3 s later, against
# the bare Qt + libmpv render widget (bench/barempv) exec to its first paint;
# then the same with a 6000 x 4000 JPEG and an 8000 x 8000 PNG as the cover
# (Config/Portada.txt naming it) against the default cover. Each pair is
# measured in turn in the same run; the programs mark their own first paint
# (LIRANA_BENCH_LOG), so nothing polls the display.
#   bench/startup.sh [BUILD_DIR] [runs]   (BUILD_DIR configured with -DLIRANA_BENCH=ON)
set -euo pipefail
. "$(dirname "$0")/common.sh"
bench_prepare Lirana "${1:-}"
cmake --build "$build" -j2 --target bench_barempv >/dev/null
runs="${2:-7}"
bare="$build/bench/bench_barempv"

program="$work/Lirana"
cp -r "$build/Lirana" "$program"
rm -rf "$program/LMUSIC" && mkdir "$program/LMUSIC"
# The sample marker present: the start-up download offer stays away.
marker=$(sed -n '/kCatalogue = {/,/};/s/^ *"\([^"]*\)",*$/\1/p' "$root/src/download/downloadconstants.h" | sed -n 2p)
: > "$program/LMUSIC/$marker"

convert -size 600x400 -seed 3 plasma:fractal -resize 6000x4000\! -quality 90 "$work/grande.jpg"
convert -size 800x800 -seed 5 plasma:fractal -resize 8000x8000\! "$work/grande.png"

log="$work/marks"
one_start() { # cover-file-or-empty command... -> "ms rss-MiB"
  local cover="$1" pid t0 t1; shift
  if [ -n "$cover" ]; then printf '%s' "$cover" > "$program/Config/Portada.txt"
  else rm -f "$program/Config/Portada.txt"; fi
  rm -f "$log"
  t0=${EPOCHREALTIME/./}
  LIRANA_BENCH_LOG="$log" "$@" >/dev/null 2>&1 &
  pid=$!
  sleep 3
  t1=$(awk '$1 == "cover" { print int($2 / 1000); exit }' "$log" 2>/dev/null || true)
  echo "$(( ${t1:-0} > 0 ? (t1 - t0) / 1000 : -1 )) $(awk '/VmRSS/ { printf "%.1f", $2 / 1024 }' /proc/$pid/status)"
  kill $pid; wait $pid 2>/dev/null || true
}
stats() { # VAR label values...: prints median (min-max), sets VAR to the median
  local var="$1" label="$2" line; shift 2
  line=$(printf '%s\n' "$@" | awk '$1 >= 0' | sort -g | awk '{ v[NR] = $1 } END {
    if (!NR) { print "nan none"; exit }
    m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%.1f median %8.1f  (min %.1f, max %.1f, n %d)\n", m, m, v[1], v[NR], NR }')
  printf -v "$var" '%s' "${line%% *}"
  printf '%-44s %s\n' "$label" "${line#* }"
}
ratio() { awk -v a="$2" -v b="$3" -v l="$1" 'BEGIN { if (b > 0) printf "%s: %.2f\n", l, a / b }'; }

declare -A ms mib
for _ in $(seq "$runs"); do
  for who in ours bare jpeg png; do
    case $who in
      ours) r=$(one_start "" "$program/Lirana") ;;
      bare) r=$(one_start "" "$bare") ;;
      jpeg) r=$(one_start "$work/grande.jpg" "$program/Lirana") ;;
      png) r=$(one_start "$work/grande.png" "$program/Lirana") ;;
    esac
    ms[$who]+="${r% *} "; mib[$who]+="${r#* } "
  done
done
echo "== exec to first paint, ms ($runs runs each, in turn)"
stats t_ours "ours, default cover" ${ms[ours]}
stats t_bare "bare Qt + libmpv widget" ${ms[bare]}
stats t_jpeg "ours, 6000 x 4000 JPEG cover" ${ms[jpeg]}
stats t_png "ours, 8000 x 8000 PNG cover" ${ms[png]}
echo "== resident memory 3 s after start, MiB"
stats m_ours "ours, default cover" ${mib[ours]}
stats m_bare "bare Qt + libmpv widget" ${mib[bare]}
stats m_jpeg "ours, 6000 x 4000 JPEG cover" ${mib[jpeg]}
stats m_png "ours, 8000 x 8000 PNG cover" ${mib[png]}
ratio "ratio start-up ours / bare" "$t_ours" "$t_bare"
ratio "ratio idle memory ours / bare" "$m_ours" "$m_bare"
ratio "ratio start-up JPEG cover / default cover" "$t_jpeg" "$t_ours"
ratio "ratio start-up PNG cover / default cover" "$t_png" "$t_ours"
ratio "ratio memory JPEG cover / default cover" "$m_jpeg" "$m_ours"
ratio "ratio memory PNG cover / default cover" "$m_png" "$m_ours"
