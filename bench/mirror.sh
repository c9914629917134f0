#!/usr/bin/env bash
# What the host's console picture adds to playing: the process's CPU over
# 20 s of a 1080p30 song in a 1920 × 1080 window, alone and with the console
# picture (860 × 484) copying it, on each video path. Starts its own Xvfb
# (a screen wide enough for both windows); needs ffmpeg.
#   bench/mirror.sh [BUILD_DIR] [rounds]
# Runs interleave: sw alone, sw console, gl alone, gl console, each a fresh
# process. Under Xvfb the OpenGL path is Mesa's on the CPU: its figures
# tell what the shared frame costs there, not on a graphics card.
set -euo pipefail
. "$(dirname "$0")/common.sh"
bench_prepare bench_mirror "${1:-}"
rounds="${2:-3}"
seconds=20

Xvfb -displayfd 3 -screen 0 2880x1200x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 300); do [ -s "$work/display" ] && break; nap 0.05; done
export DISPLAY=":$(head -n1 "$work/display")"

song="$work/cancion.mp4"
ffmpeg -v error -f lavfi -i "testsrc2=size=1920x1080:rate=30" -f lavfi -i "sine=frequency=440" \
  -t $((seconds + 10)) -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac -shortest "$song"

for _ in $(seq "$rounds"); do
  for path in sw gl; do
    for mode in alone console; do
      read -r cpu drops < <("$build/bench/bench_mirror" $path $mode "$song" $seconds 2>/dev/null)
      echo "$cpu" >>"$work/cpu.$path.$mode"
      echo "$drops" >>"$work/drops.$path.$mode"
    done
  done
done

echo "== CPU seconds over $seconds s of a 1080p30 song in a 1920 × 1080 window ($rounds rounds)"
for path in sw gl; do
  for mode in alone console; do
    bench_stats "med_$mode" "$path $mode (drops: $(tr '\n' ' ' <"$work/drops.$path.$mode"))" $(cat "$work/cpu.$path.$mode")
  done
  bench_ratio "$path console / alone" "$med_console" "$med_alone"
done
echo "($(nproc) cores, load $(bench_load))"
