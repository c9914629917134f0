#!/usr/bin/env bash
# CPU cost of the sound filters: a 1080p song with sound (made by ffmpeg)
# played for SECONDS (20) of real time in each of four ways, side by side in
# one run and repeated ROUNDS (2) times in turn: plain, key moved two
# semitones (rubberband), even loudness (loudnorm), and both.
#   bench/audiofilters.sh [BUILD_DIR] [SECONDS] [ROUNDS]
# Prints per way the CPU seconds of the whole player process (decoding
# included) and the extra over plain, and the time from loadfile to the
# first frame out.
set -euo pipefail
. "$(dirname "$0")/common.sh"
bench_prepare bench_audiofilters "${1:-}"
seconds="${2:-20}"
rounds="${3:-2}"

# Longer than the playing time, so that it never ends early: 1080p H.264 at
# 30 fps with stereo AAC at 48 kHz, a chord that swells and fades so that
# the loudness filter has work to do.
song="$work/song-1080p.mp4"
ffmpeg -v error -y -f lavfi -i "testsrc2=size=1920x1080:rate=30" \
  -f lavfi -i "aevalsrc=0.4*(sin(2*PI*220*t)+0.5*sin(2*PI*277*t)+0.3*sin(2*PI*330*t))*(0.55+0.45*sin(2*PI*t/7))|0.4*(sin(2*PI*221*t)+0.5*sin(2*PI*330*t))*(0.55+0.45*sin(2*PI*t/5)):s=48000" \
  -t $(( seconds + 10 )) -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac -b:a 192k \
  -shortest "$song"

modes=(plain key loudness both)
declare -A cpu start
for _ in $(seq "$rounds"); do
  for m in "${modes[@]}"; do
    read -r c s < <("$build/bench/bench_audiofilters" "$song" "$m" "$seconds")
    cpu[$m]="${cpu[$m]:-} $c"
    start[$m]="${start[$m]:-} $s"
  done
done

printf '%-9s %-20s %9s %12s %s\n' way "cpu s per run" "mean cpu" "over plain" "start ms per run"
plain=$(echo ${cpu[plain]} | awk '{ for (i = 1; i <= NF; i++) s += $i; print s / NF }')
for m in "${modes[@]}"; do
  mean=$(echo ${cpu[$m]} | awk '{ for (i = 1; i <= NF; i++) s += $i; print s / NF }')
  printf '%-9s %-20s %9.2f %+11.2f %s\n' "$m" "${cpu[$m]# }" "$mean" \
    "$(awk -v a="$mean" -v b="$plain" 'BEGIN { print a - b }')" "${start[$m]# }"
done
echo "(cpu seconds over $seconds s of playing; $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg))"
