#!/usr/bin/env bash
# Reading a playlist folder against `find | sort` on the same folder.
#   bench/playlist.sh [BUILD_DIR]   (BUILD_DIR configured with -DLIRANA_BENCH=ON)
# For 10,000 and 100,000 ".mp4" names (plus a few other files) prints the
# median time of each and the ratio ours / find+sort.
set -euo pipefail
. "$(dirname "$0")/common.sh"
bench_prepare bench_playlist "${1:-}"
runs=5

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

median_find_sort() { # folder -> ms
  local t=()
  for _ in $(seq $runs); do
    local s e
    s=$(date +%s%N)
    find "$1" -mindepth 1 -maxdepth 1 -type f ! -name '.*' -iname '*.mp4' -printf '%f\n' \
      | sort -f >/dev/null
    e=$(date +%s%N)
    t+=($(( (e - s) / 1000 )))
  done
  printf '%s\n' "${t[@]}" | sort -n | sed -n "$(( (runs + 1) / 2 ))p" | awk '{printf "%.1f", $1 / 1000}'
}

printf '%-8s %-12s %10s %10s %10s %8s %8s\n' names collation find+sort playlist listbox ratio_pl ratio_lb
for n in 10000 100000; do
  dir="$work/f$n"
  make_folder "$dir" "$n"
  fs=$(median_find_sort "$dir")
  for loc in "" es_ES; do
    out=$("$build/bench/bench_playlist" "$dir" "$runs" $loc)
    pl=$(awk '/^playlist_ms/ {print $2}' <<<"$out")
    lb=$(awk '/^listbox_ms/ {print $2}' <<<"$out")
    printf '%-8s %-12s %10s %10s %10s %8.2f %8.2f\n' "$n" "${loc:-user(${LANG:-C})}" "$fs" "$pl" "$lb" \
      "$(awk -v a="$pl" -v b="$fs" 'BEGIN {print a / b}')" \
      "$(awk -v a="$lb" -v b="$fs" 'BEGIN {print a / b}')"
  done
done
