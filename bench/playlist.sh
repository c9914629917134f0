#!/usr/bin/env bash
# Reading a playlist folder against `find | sort` on the same folder.
#   bench/playlist.sh [BUILD_DIR] [runs]   (BUILD_DIR configured with -DLIRANA_BENCH=ON)
# For 10,000 and 100,000 ".mp4" names (plus a few other files) the sides take
# turns run by run (ours in each collation, then find | sort, then again), so
# every figure of a folder is timed over the same stretch of machine load;
# the load average is printed at the start and the end of that stretch.
# Ours is timed inside its process (the read alone); find | sort from here,
# which adds starting two processes: the line "find+sort, empty folder"
# shows what that start costs.
set -euo pipefail
. "$(dirname "$0")/common.sh"
bench_prepare bench_playlist "${1:-}"
runs="${2:-7}"

make_folder() { # folder count
  mkdir -p "$1"
  (cd "$1" && python3 - "$2" <<'PY'
import sys
for i in range(int(sys.argv[1])):
    ext = (".mp4", ".MP4", ".Mp4")[i % 3]
    open(f"Tema {i * 7919 % 1000003:07d} - Artista {i % 97}{ext}", "w").close()
for i in range(100):
    open(f"nota {i}.txt", "w").close()
    open(f".oculto {i}.mp4", "w").close()
PY
  )
}

find_sort_ms() { # folder -> ms, the whole pipeline
  local s e
  s=${EPOCHREALTIME/./}
  find "$1" -mindepth 1 -maxdepth 1 -type f ! -name '.*' -iname '*.mp4' -printf '%f\n' \
    | sort -f >/dev/null
  e=${EPOCHREALTIME/./}
  awk -v d=$(( e - s )) 'BEGIN { printf "%.1f", d / 1000 }'
}

mkdir "$work/empty"
for n in 10000 100000; do
  dir="$work/f$n"
  make_folder "$dir" "$n"
  # One untimed turn of each side: the folder is in the page cache for both.
  find_sort_ms "$dir" >/dev/null
  "$build/bench/bench_playlist" "$dir" 1 >/dev/null
  declare -A t=()
  load_start=$(bench_load)
  for _ in $(seq "$runs"); do
    for loc in user es_ES; do
      out=$("$build/bench/bench_playlist" "$dir" 1 ${loc/user/})
      t[pl_$loc]+="$(awk '/^playlist_ms/ {print $2}' <<<"$out") "
      t[lb_$loc]+="$(awk '/^listbox_ms/ {print $2}' <<<"$out") "
      t[fs]+="$(find_sort_ms "$dir") "
    done
    t[empty]+="$(find_sort_ms "$work/empty") "
  done
  load_end=$(bench_load)
  echo "== $n names, ms, $runs runs, the sides in turn; load $load_start -> $load_end"
  bench_stats fs "find+sort" ${t[fs]}
  bench_stats _ "find+sort, empty folder" ${t[empty]}
  for loc in user es_ES; do
    name=$loc; [ "$loc" = user ] && name="user(${LANG:-C})"
    bench_stats pl "playlist, collation $name" ${t[pl_$loc]}
    bench_stats lb "list box, collation $name" ${t[lb_$loc]}
    bench_ratio "ratio playlist / find+sort, $name" "$pl" "$fs"
    bench_ratio "ratio list box / find+sort, $name" "$lb" "$fs"
  done
  unset t
done
