#!/usr/bin/env bash
# The cost of a slower tempo. Needs an X display (Xvfb), xdotool, ffmpeg and mpv.
#   bench/tempo.sh [BUILD_DIR] [runs]
#   (BUILD_DIR configured with -DLIRANA_BENCH=ON)
# CPU seconds over 60 s of a 1080p30 song on the software path, from the
# key "s" (and "<" twice: 90 %) to 60 s later: ours at 90 % against ours at
# 100 %, and against `mpv --vo=x11 --speed=0.9` (and --speed=1) playing the
# same file in a window of the video area's size, from its loadfile. Runs
# of each alternate; the load average at each run is printed beside them.
set -euo pipefail
. "$(dirname "$0")/common.sh"
bench_prepare Lirana "${1:-}"
runs="${2:-3}"
seconds=60

song="$work/cancion.mp4"
ffmpeg -v error -f lavfi -i "testsrc2=size=1920x1080:rate=30" -f lavfi -i "sine=frequency=440" \
  -t $((seconds + 10)) -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac -shortest "$song"
program="$work/Lirana"
cp -r "$build/Lirana" "$program"
rm -rf "$program/LMUSIC" && mkdir "$program/LMUSIC"
cp "$song" "$program/LMUSIC/00a.mp4"
cp "$program/LMUSIC/00a.mp4" "$program/LMUSIC/$(bench_sample_marker)"

ours_cpu() { # keys after "s" -> "cpu-seconds rss-MiB" over 60 s
  local pid w
  LIRANA_VIDEO=sw "$program/Lirana" >/dev/null 2>&1 &
  pid=$!
  w=$(bench_window $pid)
  sleep 1
  xdotool windowfocus --sync "$w" key s
  # The tempo belongs to a loaded song: it is set once the song plays.
  sleep 0.5
  [ $# -gt 0 ] && xdotool windowfocus --sync "$w" key "$@"
  bench_cpu_over $pid $seconds
  kill $pid; wait $pid 2>/dev/null || true
}
mpv_cpu() { # speed -> the same, from mpv's loadfile, once its idle window shows
  local pid sock="$work/mpv.sock"
  mpv --vo=x11 --ao=null --no-terminal --no-config --geometry=860x583 --title=Fandel \
    --idle=yes --force-window=yes --speed="$1" --input-ipc-server="$sock" &
  pid=$!
  bench_window $pid >/dev/null
  sleep 1
  bench_mpv_loadfile "$sock" "$song"
  bench_cpu_over $pid $seconds
  kill $pid; wait $pid 2>/dev/null || true
}

declare -A cpu load
for _ in $(seq "$runs"); do
  for who in slow plain mpvslow mpv; do
    load[$who]+="$(cut -d' ' -f1 /proc/loadavg) "
    case $who in
      slow) r=$(ours_cpu less less) ;;
      plain) r=$(ours_cpu) ;;
      mpvslow) r=$(mpv_cpu 0.9) ;;
      mpv) r=$(mpv_cpu 1) ;;
    esac
    cpu[$who]+="${r% *} "
  done
done
echo "== $seconds s of a 1080p30 song, software path ($runs runs each, in turn)"
bench_stats s "CPU s, ours at 90 %" ${cpu[slow]}
bench_stats p "CPU s, ours at 100 %" ${cpu[plain]}
bench_stats ms "CPU s, mpv --speed=0.9" ${cpu[mpvslow]}
bench_stats m "CPU s, mpv --speed=1" ${cpu[mpv]}
for who in slow plain mpvslow mpv; do echo "load at the runs, $who: ${load[$who]}"; done
bench_ratio "ratio CPU ours 90 % / ours 100 %" "$s" "$p"
bench_ratio "ratio CPU ours 90 % / mpv --speed=0.9" "$s" "$ms"
bench_ratio "ratio CPU mpv 0.9 / mpv 1" "$ms" "$m"
