#!/usr/bin/env bash
# What the singers' screen and the host's console picture cost while a
# 1080p30 song plays. Needs an X display with two screens (run it under
# tests/support/own-xorg.sh, the two-screen tests' Xorg dummy server),
# xdotool, xrandr, ffmpeg and the X11, XTest and Damage development files.
#   tests/support/own-xorg.sh bench/screens.sh [BUILD_DIR] [rounds] [paths] [parts]
#   (paths: "sw gl" when not given; parts: "cpu keys" when not given; the
#   television is the second monitor)
# CPU: the program's CPU over 20 s of the song in three set-ups, a fresh
# program each, in turn:
#   one  the 860 × 600 window on the laptop's screen ("Ninguna")
#   tv   that window moved onto the television and filling it, as a host
#        without a singers' screen shows the room the video
#   two  the singers' window on the television and the console's picture
#        on the laptop
# Keys: with the singers' screen on, "t" to the control panel on the
# console, idle (the cover) against the song playing, timed from outside
# (bench/keylag/xkeylag.c: from the XTest press to the panel's pixels).
set -euo pipefail
. "$(dirname "$0")/common.sh"
bench_prepare Lirana "${1:-}"
rounds="${2:-3}"
paths="${3:-sw gl}"
parts="${4:-cpu keys}"
seconds=20
presses=12
monitor() { xrandr --listmonitors | awk -v n="$1" 'NR == n + 2 { print $NF }'; }
screen=$(monitor 1)
[ -n "$screen" ] || { echo "no second screen on $DISPLAY" >&2; exit 1; }
tv=$(xrandr --listmonitors | awk 'NR == 3 { split($3, g, "[/x+]"); print g[1], g[3], g[5], g[6] }')
read -r tv_w tv_h tv_x tv_y <<<"$tv"
cc -O2 -o "$work/xkeylag" "$root/bench/keylag/xkeylag.c" -lX11 -lXtst -lXdamage

song="$work/cancion.mp4"
ffmpeg -v error -f lavfi -i "testsrc2=size=1920x1080:rate=30" -f lavfi -i "sine=frequency=440" \
  -t $((seconds + presses * 2 + 20)) -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac -shortest "$song"
bench_program_folder "$build/Lirana"
cp "$song" "$program/LMUSIC/00a.mp4"

# Window points as bench/keylag.sh: a flat spot of the control panel, its
# close mark.
probe="432 187"
close="648 149"

# The host's window: the singers' window has the same title.
main_window() {
  local id
  for _ in $(seq 100); do
    for id in $(xdotool search --all --onlyvisible --pid "$1" --name '^Fandel$'); do
      xdotool getwindowgeometry "$id" | grep -q 'Geometry: 860x600' && { echo "$id"; return; }
    done
    nap 0.1
  done
}

start() { # path one|tv|two -> pid, w
  local path=$1 mode=$2
  if [ "$mode" = two ]; then printf '%s' "$screen" >"$program/Config/Pantalla.txt"
  else rm -f "$program/Config/Pantalla.txt"; fi
  LIRANA_VIDEO=$path "$program/Lirana" >/dev/null 2>"$work/stderr" &
  pid=$!
  w=$(main_window $pid)
  if [ "$mode" = tv ]; then
    xdotool windowmove --sync "$w" "$tv_x" "$tv_y" windowsize --sync "$w" "$tv_w" "$tv_h"
  fi
  nap 2
}
stop() { kill $pid; wait $pid 2>/dev/null || true; }

cpu_run() { # path mode -> appends "cpu-seconds rss-MiB load" to the result file
  start "$1" "$2"
  xdotool windowfocus --sync "$w" key s
  nap 3   # the song started and settled
  echo "$(bench_cpu_over $pid $seconds) $(bench_load | cut -d' ' -f1)" >>"$work/cpu.$1.$2"
  stop
}

key_run() { # path idle|play -> appends the presses' milliseconds
  start "$1" two
  xdotool windowfocus --sync "$w"
  if [ "$2" = play ]; then
    xdotool key s
    nap 2
  fi
  echo "$(bench_load | cut -d' ' -f1)" >>"$work/load.$1.$2"
  "$work/xkeylag" keys "$w" t $probe $close "$presses" >>"$work/keys.$1.$2" \
    || echo "xkeylag failed ($1 $2)" >&2
  stop
}

for _ in $(seq "$rounds"); do
  for path in $paths; do
    if [[ " $parts " == *" cpu "* ]]; then
      for mode in one tv two; do cpu_run $path $mode; done
    fi
    if [[ " $parts " == *" keys "* ]]; then
      key_run $path idle
      key_run $path play
    fi
  done
done

if [[ " $parts " == *" cpu "* ]]; then
echo "== CPU seconds over $seconds s of a 1080p30 song; television: $screen ${tv_w}x${tv_h} ($rounds rounds, interleaved)"
for path in $paths; do
  for mode in one tv two; do
    bench_stats "med_$mode" "$path $mode (loads $(cut -d' ' -f3 "$work/cpu.$path.$mode" | tr '\n' ' '))" \
      $(cut -d' ' -f1 "$work/cpu.$path.$mode")
  done
  bench_ratio "$path two screens / one window on the television" "$med_two" "$med_tv"
  bench_ratio "$path two screens / one 860 x 600 window" "$med_two" "$med_one"
done
fi
[[ " $parts " == *" keys "* ]] || exit 0
echo "== key \"t\" to the control panel on the console with the singers' screen on, ms ($presses presses a run)"
bench_keys_report "$paths"
echo "(stderr of the last run: $(wc -c <"$work/stderr") bytes; $(nproc) cores, load $(bench_load))"
