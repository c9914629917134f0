#!/usr/bin/env bash
# What the singers' screen and the host's console picture cost while a song
# plays: the program's CPU over 20 s of a 1080p30 song with one window
# ("Ninguna") against the singers' window on the second screen with the
# console picture on the main window. Needs an X display with two screens
# (the Xorg dummy server the two-screen tests use), xdotool, xrandr, ffmpeg.
#   bench/screens.sh [BUILD_DIR] [rounds] [screen name]
#   (the screen name as xrandr lists it; the second monitor when not given)
# Each round runs, in turn, one window and two screens on the software path,
# then on the OpenGL path (LIRANA_VIDEO=sw, gl), each a fresh program.
set -euo pipefail
. "$(dirname "$0")/common.sh"
bench_prepare Lirana "${1:-}"
rounds="${2:-3}"
screen="${3:-$(xrandr --listmonitors | awk 'NR == 3 { print $NF }')}"
seconds=20
[ -n "$screen" ] || { echo "no second screen on $DISPLAY" >&2; exit 1; }

song="$work/cancion.mp4"
ffmpeg -v error -f lavfi -i "testsrc2=size=1920x1080:rate=30" -f lavfi -i "sine=frequency=440" \
  -t $((seconds + 15)) -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac -shortest "$song"
bench_program_folder "$build/Lirana"
cp "$song" "$program/LMUSIC/00a.mp4"

one_run() { # path one|two -> appends "cpu-seconds rss-MiB" to the result file
  local path=$1 mode=$2 pid w
  if [ "$mode" = two ]; then printf '%s' "$screen" >"$program/Config/Pantalla.txt"
  else rm -f "$program/Config/Pantalla.txt"; fi
  LIRANA_VIDEO=$path "$program/Lirana" >/dev/null 2>"$work/stderr" &
  pid=$!
  w=$(bench_window $pid)
  nap 2
  xdotool windowfocus --sync "$w" key s
  nap 3   # the song started and settled
  echo "$(bench_cpu_over $pid $seconds) $(bench_load | cut -d' ' -f1)" >>"$work/cpu.$path.$mode"
  kill $pid; wait $pid 2>/dev/null || true
}

for _ in $(seq "$rounds"); do
  for path in sw gl; do
    one_run $path one
    one_run $path two
  done
done

echo "== CPU seconds over $seconds s of a 1080p30 song; singers' screen: $screen ($rounds rounds, interleaved)"
for path in sw gl; do
  for mode in one two; do
    bench_stats "med_$mode" "$path $mode (loads $(cut -d' ' -f3 "$work/cpu.$path.$mode" | tr '\n' ' '))" \
      $(cut -d' ' -f1 "$work/cpu.$path.$mode")
  done
  bench_ratio "$path two screens / one window" "$med_two" "$med_one"
done
echo "(stderr of the last run: $(wc -c <"$work/stderr") bytes; $(nproc) cores, load $(bench_load))"
