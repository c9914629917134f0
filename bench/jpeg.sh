#!/usr/bin/env bash
# Decoding a 4000 x 3000 JPEG through the cover decoder against `djpeg`
# (libjpeg-turbo-progs) on the same file.
#   bench/jpeg.sh [BUILD_DIR]   (BUILD_DIR configured with -DLIRANA_BENCH=ON)
# Prints the median time of each (ours in-process from file to picture,
# djpeg as a whole process writing its picture to a file, so that it too
# produces the whole picture as we must) and the ratio ours / djpeg. djpeg
# writing to /dev/null is shown for reference only.
set -euo pipefail
. "$(dirname "$0")/common.sh"
bench_prepare bench_jpeg "${1:-}"
runs=7

# A photo-like picture: smooth areas with fine noise, baseline 4:2:0 at
# quality 90, as cameras and editors write them.
picture="$work/cover.jpg"
convert -size 1000x750 -seed 7 plasma:fractal -resize 4000x3000\! \
  -attenuate 0.4 +noise Gaussian -quality 90 -sampling-factor 2x2 "$picture"
identify "$picture"

median_djpeg() { # output file
  local t=()
  for _ in $(seq $runs); do
    local s e
    s=$(date +%s%N)
    djpeg -outfile "$1" "$picture"
    e=$(date +%s%N)
    t+=($(( (e - s) / 1000 )))
  done
  printf '%s\n' "${t[@]}" | sort -n | sed -n "$(( (runs + 1) / 2 ))p" \
    | awk '{ printf "%.1f\n", $1 / 1000 }'
}

ours=$(QT_QPA_PLATFORM=offscreen "$build/bench/bench_jpeg" "$picture" $runs)
theirs=$(median_djpeg "$work/cover.ppm")
to_null=$(median_djpeg /dev/null)
echo "ours (bench_jpeg):   $ours ms"
echo "djpeg to a file:     $theirs ms"
echo "djpeg to /dev/null:  $to_null ms (reference)"
awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "ratio ours / djpeg to a file: %.2f\n", a / b }'
