#!/usr/bin/env bash
# CPU of the music between singers: the program for 60 s on its cover with
# a folder of music chosen (the music playing, no song), against the same
# program with none (silence), and the music's own share against
# `mpv --no-video` playing the same file, each measured in turn in the same
# run. Needs an X display (Xvfb), xdotool, ffmpeg and mpv.
#   bench/music.sh [BUILD_DIR] [runs]
#   (BUILD_DIR configured with -DLIRANA_BENCH=ON)
# All with the null audio output (it plays in real time). The music is a
# 44.1 kHz stereo MP3 at 192 kb/s, long enough never to end meanwhile.
# Goals: ours with music at most 1.1 × (ours in silence + mpv), and the
# music's share (music - silence) at most 1.1 × mpv.
set -euo pipefail
. "$(dirname "$0")/common.sh"
bench_prepare Lirana "${1:-}"
runs="${2:-3}"
seconds=60

bench_program_folder "$build/Lirana"
mkdir -p "$work/musica" "$program/Config"
song="$work/musica/tema.mp3"
ffmpeg -v error -f lavfi -i "sine=frequency=440:sample_rate=44100" -f lavfi \
  -i "sine=frequency=660:sample_rate=44100" -filter_complex "[0][1]amerge=inputs=2" \
  -t $((seconds + 30)) -c:a libmp3lame -b:a 192k "$song"

ours_cpu() { # "music" or "silence" -> "cpu-seconds rss-MiB" over 60 s from 2 s after the window shows
  local pid
  if [ "$1" = music ]; then printf '%s' "$work/musica" > "$program/Config/Fondo.txt"
  else rm -f "$program/Config/Fondo.txt"; fi
  LIRANA_AUDIO_OUTPUT=null "$program/Lirana" >/dev/null 2>&1 &
  pid=$!
  bench_window $pid >/dev/null
  sleep 2
  bench_cpu_over $pid $seconds
  kill $pid; wait $pid 2>/dev/null || true
}
mpv_cpu() { # -> the same, for mpv --no-video on the same file
  local pid
  mpv --no-video --ao=null --no-terminal --no-config "$song" &
  pid=$!
  sleep 2
  bench_cpu_over $pid $seconds
  kill $pid; wait $pid 2>/dev/null || true
}

declare -A cpu rss load
players="silence music mpv"
for _ in $(seq "$runs"); do
  for who in $players; do
    load[$who]+="$(bench_load | cut -d' ' -f1) "
    case $who in
      mpv) r=$(mpv_cpu) ;;
      *) r=$(ours_cpu $who) ;;
    esac
    cpu[$who]+="${r% *} "; rss[$who]+="${r#* } "
  done
done

declare -A label=([silence]="ours, no music" [music]="ours, music between songs" [mpv]="mpv --no-video")
echo "== $seconds s on the cover ($runs runs each, in turn)"
for who in $players; do bench_stats "c_$who" "CPU s, ${label[$who]}" ${cpu[$who]}; done
for who in $players; do bench_stats _ "RSS MiB, ${label[$who]}" ${rss[$who]}; done
for who in $players; do echo "load at the runs, $who: ${load[$who]}"; done
bench_ratio "ratio CPU music / (silence + mpv)" "$c_music" "$(awk -v a="$c_silence" -v b="$c_mpv" 'BEGIN { print a + b }')"
bench_ratio "ratio CPU music's share (music - silence) / mpv" \
  "$(awk -v a="$c_music" -v b="$c_silence" 'BEGIN { print a - b }')" "$c_mpv"
