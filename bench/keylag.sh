#!/usr/bin/env bash
# What the operator feels while a song plays: the key "t" to the control
# panel on the screen, idle (the cover) against a 1080p30 song playing, and
# how evenly the song's frames reach the screen. Needs an X display (Xvfb),
# xdotool, ffmpeg and the X11, XTest and Damage development files.
#   bench/keylag.sh [BUILD_DIR] [rounds] [presses per run] [program folder]
#   (BUILD_DIR configured with -DLIRANA_BENCH=ON; the program folder, when
#   given, is run instead of the one built, to compare with an older build)
# Each round runs, in turn, idle and playing on the software path, then on
# the OpenGL path (LIRANA_VIDEO=sw, gl), each a fresh program. The key is
# timed from outside: from the XTest press to the panel's pixels on the
# screen (bench/keylag/xkeylag.c). Frame spacing is the time between
# successive changes of the video area seen by the X server over 20 s of
# playing; dropped frames are mpv's own counts for that song.
set -euo pipefail
. "$(dirname "$0")/common.sh"
bench_prepare Lirana "${1:-}"
rounds="${2:-3}"
presses="${3:-12}"
seconds=20
cc -O2 -o "$work/xkeylag" "$root/bench/keylag/xkeylag.c" -lX11 -lXtst -lXdamage

song="$work/cancion.mp4"
ffmpeg -v error -f lavfi -i "testsrc2=size=1920x1080:rate=30" -f lavfi -i "sine=frequency=440" \
  -t $((seconds + presses * 2 + 20)) -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac -shortest "$song"

program="$work/Lirana"
cp -r "${4:-$build/Lirana}" "$program"
rm -rf "$program/LMUSIC" && mkdir "$program/LMUSIC"
marker=$(bench_sample_marker)
ffmpeg -v error -f lavfi -i "testsrc2=size=320x240:rate=30" -t 2 -c:v libx264 -pix_fmt yuv420p "$program/LMUSIC/$marker"
cp "$song" "$program/LMUSIC/00a.mp4"

# Window points: a flat spot of the control panel between its two path
# boxes, the panel's close mark, and a piece of the video area no panel covers.
probe="432 187"
close="648 149"
video="100 400 60 60"

load() { cut -d' ' -f1 /proc/loadavg; }
window_of() { xdotool search --sync --all --onlyvisible --pid "$1" --name '^Fandel$' | head -1; }
one_run() { # path idle|play -> appends to the result files
  local path=$1 mode=$2 log="$work/marks" pid w
  rm -f "$log"
  LIRANA_VIDEO=$path LIRANA_BENCH_LOG="$log" "$program/Lirana" >/dev/null 2>"$work/stderr" &
  pid=$!
  w=$(window_of $pid)
  sleep 2
  if [ "$mode" = play ]; then
    xdotool windowfocus --sync "$w" key s
    sleep 2
  fi
  echo "$(load)" >>"$work/load.$path.$mode"
  "$work/xkeylag" keys "$w" t $probe $close "$presses" >>"$work/keys.$path.$mode" \
    || echo "xkeylag failed ($path $mode)" >&2
  if [ "$mode" = play ]; then
    "$work/xkeylag" frames "$w" $video $seconds >>"$work/frames.$path"
    echo "$(load)" >>"$work/load.$path.frames"
    xdotool windowfocus --sync "$w" key s   # the next song: the program logs the drops
    sleep 1
    awk '$1 == "drops" { print $2, $3, $4 }' "$log" | head -1 >>"$work/drops.$path"
  fi
  kill $pid; wait $pid 2>/dev/null || true
}

for _ in $(seq "$rounds"); do
  for path in sw gl; do
    one_run $path idle
    one_run $path play
  done
done

pct() { bench_pct "$@"; }
loads() { tr '\n' ' ' <"$1"; }
echo "== key \"t\" to the control panel on the screen, ms ($rounds rounds of $presses presses, interleaved)"
bench_keys_report "sw gl"
echo "== frame spacing over $seconds s of a 30 fps song (33.33 ms), ms; mpv's drops per run (vo, decoder, late)"
for path in sw gl; do
  f="$work/frames.$path"
  printf '%-3s p10 %6.2f  p50 %6.2f  p90 %6.2f  (n %d; drops %s; load %s)\n' $path \
    "$(pct "$f" 10)" "$(pct "$f" 50)" "$(pct "$f" 90)" "$(wc -l <"$f")" \
    "$(tr '\n' ',' <"$work/drops.$path")" "$(loads "$work/load.$path.frames")"
done
echo "(stderr of the last run: $(wc -c <"$work/stderr") bytes; $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg))"
