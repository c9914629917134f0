#!/usr/bin/env bash
# Start-up: exec to the cover painted, and resident memory 3 s later, against
# the bare Qt + libmpv render widget (bench/barempv) exec to its first paint,
# like with like: each video path the machine has (OpenGL, the software
# renderer) on both sides, each side saying which path it took (its
# "path-gl" or "path-sw" mark); then our software path with a 6000 x 4000
# JPEG and an 8000 x 8000 PNG as the cover (Config/Portada.txt naming it).
# Each side is measured in turn in the same run; the programs mark their own
# first paint (LIRANA_BENCH_LOG), so nothing polls the display. Last, the
# dynamic linker's own statistics (LD_DEBUG=statistics) of one start of each
# on the software path: libraries loaded, relocations and the linker's time.
# LIRANA_OLD_PROGRAM may name an older build's program folder, started on the
# software path in the same turns ("before").
#   bench/startup.sh [BUILD_DIR] [runs]   (BUILD_DIR configured with -DLIRANA_BENCH=ON)
set -euo pipefail
. "$(dirname "$0")/common.sh"
bench_prepare Lirana "${1:-}"
cmake --build "$build" -j2 --target bench_barempv >/dev/null
runs="${2:-7}"
bare="$build/bench/bench_barempv"

bench_program_folder "$build/Lirana"
old=""
if [ -n "${LIRANA_OLD_PROGRAM:-}" ]; then
  old="$work/old"
  cp -r "$LIRANA_OLD_PROGRAM" "$old"
  rm -rf "$old/LMUSIC" "$old/Config/Portada.txt" && cp -r "$program/LMUSIC" "$old/LMUSIC"
fi

convert -size 600x400 -seed 3 plasma:fractal -resize 6000x4000\! -quality 90 "$work/grande.jpg"
convert -size 800x800 -seed 5 plasma:fractal -resize 8000x8000\! "$work/grande.png"

log="$work/marks"
one_start() { # cover-file-or-empty command... -> "ms rss-MiB path"; the memory 3 s after the paint
  local cover="$1" r; shift
  if [ -n "$cover" ]; then printf '%s' "$cover" > "$program/Config/Portada.txt"
  else rm -f "$program/Config/Portada.txt"; fi
  r=$(bench_first_paint "$log" "$@")
  echo "$r $(awk '$1 ~ /^path-/ { sub("path-", "", $1); print $1 }' "$log" | tail -1)"
}
declare -A ms mib used
who_list="ours_gl bare_gl ours_sw bare_sw jpeg png${old:+ old_sw}"
echo "load average before: $(cat /proc/loadavg)"
for _ in $(seq "$runs"); do
  for who in $who_list; do
    case $who in
      ours_gl) r=$(LIRANA_VIDEO=gl one_start "" "$program/Lirana") ;;
      bare_gl) r=$(one_start "" "$bare") ;;
      ours_sw) r=$(LIRANA_VIDEO=sw one_start "" "$program/Lirana") ;;
      bare_sw) r=$(BARE_VIDEO=sw one_start "" "$bare") ;;
      jpeg) r=$(LIRANA_VIDEO=sw one_start "$work/grande.jpg" "$program/Lirana") ;;
      png) r=$(LIRANA_VIDEO=sw one_start "$work/grande.png" "$program/Lirana") ;;
      old_sw) r=$(LIRANA_VIDEO=sw one_start "" "$old/Lirana") ;;
    esac
    read -r t m p <<<"$r"
    ms[$who]+="$t "; mib[$who]+="$m "
    case " ${used[$who]:-} " in *" ${p:-none} "*) ;; *) used[$who]+="${p:-none} " ;; esac
  done
done
echo "load average after: $(cat /proc/loadavg)"
label() { # who text -> the text with the video path(s) the side took
  printf '%s [path %s]' "$2" "$(echo ${used[$1]/none/unmarked})"
}
echo "== exec to first paint, ms ($runs runs each, in turn)"
bench_stats t_ours_gl "$(label ours_gl "ours, LIRANA_VIDEO=gl")" ${ms[ours_gl]}
bench_stats t_bare_gl "$(label bare_gl "bare widget, OpenGL")" ${ms[bare_gl]}
bench_stats t_ours_sw "$(label ours_sw "ours, LIRANA_VIDEO=sw")" ${ms[ours_sw]}
bench_stats t_bare_sw "$(label bare_sw "bare widget, BARE_VIDEO=sw")" ${ms[bare_sw]}
bench_stats t_jpeg "$(label jpeg "ours sw, 6000 x 4000 JPEG cover")" ${ms[jpeg]}
bench_stats t_png "$(label png "ours sw, 8000 x 8000 PNG cover")" ${ms[png]}
[ -n "$old" ] && bench_stats t_old "$(label old_sw "before ($LIRANA_OLD_PROGRAM), LIRANA_VIDEO=sw")" ${ms[old_sw]}
echo "== resident memory 3 s after the first paint, MiB"
bench_stats m_ours_gl "ours, OpenGL" ${mib[ours_gl]}
bench_stats m_bare_gl "bare widget, OpenGL" ${mib[bare_gl]}
bench_stats m_ours_sw "ours, software" ${mib[ours_sw]}
bench_stats m_bare_sw "bare widget, software" ${mib[bare_sw]}
bench_stats m_jpeg "ours sw, 6000 x 4000 JPEG cover" ${mib[jpeg]}
bench_stats m_png "ours sw, 8000 x 8000 PNG cover" ${mib[png]}
bench_ratio "ratio start-up ours / bare, OpenGL" "$t_ours_gl" "$t_bare_gl"
bench_ratio "ratio start-up ours / bare, software" "$t_ours_sw" "$t_bare_sw"
[ -n "$old" ] && bench_ratio "before: ratio start-up / bare, software" "$t_old" "$t_bare_sw"
bench_ratio "ratio idle memory ours / bare, OpenGL" "$m_ours_gl" "$m_bare_gl"
bench_ratio "ratio idle memory ours / bare, software" "$m_ours_sw" "$m_bare_sw"
bench_ratio "ratio start-up JPEG cover / default cover" "$t_jpeg" "$t_ours_sw"
bench_ratio "ratio start-up PNG cover / default cover" "$t_png" "$t_ours_sw"
bench_ratio "ratio memory JPEG cover / default cover" "$m_jpeg" "$m_ours_sw"
bench_ratio "ratio memory PNG cover / default cover" "$m_png" "$m_ours_sw"

echo "== the dynamic linker's statistics, one start each on the software path"
linker_stats() { # label command... : the linker's time and relocations, shared objects mapped
  local out="$work/ld.$1" label="$1" objects; shift
  rm -f "$out".*
  LD_DEBUG=statistics LD_DEBUG_OUTPUT="$out" bench_run_to_mark "$log" cover "$@"
  objects=$(awk '$6 ~ /\.so/ { print $6 }' "/proc/$pid/maps" | sort -u | wc -l)
  kill $pid; wait $pid 2>/dev/null || true
  # One file per process: the program's is the one with the most relocations.
  for f in "$out".*; do
    awk '/total startup time in dynamic loader/ { t = $(NF - 1) }
         /number of relocations:/ && !r { r = $NF }
         /number of relative relocations:/ && !rr { rr = $NF }
         END { print r + 0, t + 0, rr + 0 }' "$f"
  done | sort -n | tail -1 | {
    read -r r t rr
    printf '%-10s linker %.1f Mcycles, %s relocations and %s relative ones, %s shared objects mapped\n' \
      "$label" "$(awk -v t="$t" 'BEGIN { print t / 1e6 }')" "$r" "$rr" "$objects"
  }
}
LIRANA_VIDEO=sw linker_stats ours "$program/Lirana"
BARE_VIDEO=sw linker_stats bare "$bare"
[ -n "$old" ] && LIRANA_VIDEO=sw linker_stats before "$old/Lirana"
true
