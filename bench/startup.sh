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

bench_program_folder "$build/Lirana"

convert -size 600x400 -seed 3 plasma:fractal -resize 6000x4000\! -quality 90 "$work/grande.jpg"
convert -size 800x800 -seed 5 plasma:fractal -resize 8000x8000\! "$work/grande.png"

log="$work/marks"
one_start() { # cover-file-or-empty command... -> "ms rss-MiB"; the memory 3 s after the paint
  local cover="$1"; shift
  if [ -n "$cover" ]; then printf '%s' "$cover" > "$program/Config/Portada.txt"
  else rm -f "$program/Config/Portada.txt"; fi
  bench_first_paint "$log" "$@"
}
declare -A ms mib
echo "load average before: $(cat /proc/loadavg)"
for _ in $(seq "$runs"); do
  for who in ours sw bare jpeg png; do
    case $who in
      ours) r=$(one_start "" "$program/Lirana") ;;
      sw) r=$(LIRANA_VIDEO=sw one_start "" "$program/Lirana") ;;
      bare) r=$(one_start "" "$bare") ;;
      jpeg) r=$(one_start "$work/grande.jpg" "$program/Lirana") ;;
      png) r=$(one_start "$work/grande.png" "$program/Lirana") ;;
    esac
    ms[$who]+="${r% *} "; mib[$who]+="${r#* } "
  done
done
echo "load average after: $(cat /proc/loadavg)"
echo "== exec to first paint, ms ($runs runs each, in turn)"
bench_stats t_ours "ours, default cover" ${ms[ours]}
bench_stats _ "ours, LIRANA_VIDEO=sw (no OpenGL probe)" ${ms[sw]}
bench_stats t_bare "bare Qt + libmpv widget" ${ms[bare]}
bench_stats t_jpeg "ours, 6000 x 4000 JPEG cover" ${ms[jpeg]}
bench_stats t_png "ours, 8000 x 8000 PNG cover" ${ms[png]}
echo "== resident memory 3 s after the first paint, MiB"
bench_stats m_ours "ours, default cover" ${mib[ours]}
bench_stats _ "ours, LIRANA_VIDEO=sw (no OpenGL probe)" ${mib[sw]}
bench_stats m_bare "bare Qt + libmpv widget" ${mib[bare]}
bench_stats m_jpeg "ours, 6000 x 4000 JPEG cover" ${mib[jpeg]}
bench_stats m_png "ours, 8000 x 8000 PNG cover" ${mib[png]}
bench_ratio "ratio start-up ours / bare" "$t_ours" "$t_bare"
bench_ratio "ratio idle memory ours / bare" "$m_ours" "$m_bare"
bench_ratio "ratio start-up JPEG cover / default cover" "$t_jpeg" "$t_ours"
bench_ratio "ratio start-up PNG cover / default cover" "$t_png" "$t_ours"
bench_ratio "ratio memory JPEG cover / default cover" "$m_jpeg" "$m_ours"
bench_ratio "ratio memory PNG cover / default cover" "$m_png" "$m_ours"
