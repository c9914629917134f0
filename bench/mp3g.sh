#!/usr/bin/env bash
# CPU of an MP3+G song: 60 s of a CD+G graphics file and its ".mp3" in the
# program, on each video path, against `mpv --vo=x11 --no-terminal` playing
# the same pair (the ".mp3" as its external audio file) in a window of the
# video area's size (860 x 583), each measured in turn in the same run.
# Needs an X display (Xvfb), xdotool, ffmpeg and mpv.
#   bench/mp3g.sh [BUILD_DIR] [runs] [players]
#   (BUILD_DIR configured with -DLIRANA_BENCH=ON; players out of "sw gl mpv
#   mpvpoint", all when left out)
# Every player is timed from the song handed to it (our key "s", mpv's
# loadfile through its IPC socket once its idle window shows) to 60 s later,
# all with the null audio output. The graphics are karaoke-like (lyric
# tiles drawn in all along, 30 a second, a new page every 8 s, written by
# bench/mp3g with the tests' CD+G writer), the sound a 44.1 kHz stereo MP3
# at 192 kb/s. "mpvpoint" is mpv scaling as crisply as we do (point
# scaling), for comparison. Goal: ours at most 1.3 × mpv --vo=x11.
set -euo pipefail
. "$(dirname "$0")/common.sh"
bench_prepare Lirana "${1:-}"
cmake --build "$build" -j2 --target bench_mp3g >/dev/null
runs="${2:-3}"
players="${3:-sw gl mpv mpvpoint}"
seconds=60

# The song is the first entry of the media folder, before the sample marker.
bench_program_folder "$build/Lirana"
song="$program/LMUSIC/00 Cancion"
"$build/bench/bench_mp3g" "$song.cdg" $((seconds + 10))
ffmpeg -v error -f lavfi -i "sine=frequency=440:sample_rate=44100" -ac 2 -t $((seconds + 10)) \
  -c:a libmp3lame -b:a 192k "$song.mp3"

ours_cpu() { # video path -> "cpu-seconds rss-MiB" over 60 s from the key "s"
  local log="$work/marks" pid w r
  rm -f "$log"
  LIRANA_VIDEO=$1 LIRANA_AUDIO_OUTPUT=null LIRANA_BENCH_LOG="$log" "$program/Lirana" >/dev/null 2>&1 &
  pid=$!
  w=$(bench_window $pid)
  sleep 1
  xdotool windowfocus --sync "$w" key s
  r=$(bench_cpu_over $pid $seconds)
  kill $pid; wait $pid 2>/dev/null || true
  if grep -q '^frame ' "$log"; then
    echo "$r"
  else
    echo "ours ($1) showed no frame of the song: does the playlist list MP3+G songs?" >&2
    echo "nan nan"
  fi
}
mpv_cpu() { # extra mpv options... -> the same, from mpv's loadfile
  local pid sock="$work/mpv.sock"
  mpv --vo=x11 --ao=null --no-terminal --no-config --geometry=860x583 --title=Fandel \
    --idle=yes --force-window=yes --input-ipc-server="$sock" --audio-file="$song.mp3" "$@" &
  pid=$!
  bench_window $pid >/dev/null
  sleep 1
  bench_mpv_loadfile "$sock" "$song.cdg"
  bench_cpu_over $pid $seconds
  kill $pid; wait $pid 2>/dev/null || true
}

declare -A cpu rss load
for _ in $(seq "$runs"); do
  for who in $players; do
    load[$who]+="$(bench_load | cut -d' ' -f1) "
    case $who in
      mpv) r=$(mpv_cpu) ;;
      mpvpoint) r=$(mpv_cpu --sws-scaler=point --zimg-scaler=point) ;;
      *) r=$(ours_cpu $who) ;;
    esac
    cpu[$who]+="${r% *} "; rss[$who]+="${r#* } "
  done
done

declare -A label=([sw]="ours, software path" [gl]="ours, OpenGL path" [mpv]="mpv --vo=x11"
                  [mpvpoint]="mpv --vo=x11, point scaling")
echo "== $seconds s of an MP3+G song ($runs runs each, in turn)"
for who in $players; do bench_stats "c_$who" "CPU s, ${label[$who]}" ${cpu[$who]}; done
for who in $players; do bench_stats _ "RSS MiB, ${label[$who]}" ${rss[$who]}; done
for who in $players; do echo "load at the runs, $who: ${load[$who]}"; done
for ours in sw gl; do
  for other in mpv mpvpoint; do
    [[ " $players " == *" $ours "* && " $players " == *" $other "* ]] || continue
    a="c_$ours" b="c_$other"
    bench_ratio "ratio CPU ${label[$ours]} / ${label[$other]}" "${!a}" "${!b}"
  done
done
