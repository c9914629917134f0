#!/usr/bin/env bash
# Playback costs against their anchors, each pair measured in turn in the
# same run. Needs an X display (Xvfb), xdotool, ffmpeg and mpv.
#   bench/playback.sh [BUILD_DIR] [runs] [cpu|frames]
#   (BUILD_DIR configured with -DLIRANA_BENCH=ON; both parts when the third is left out)
# 1. CPU seconds and resident memory over 20 s of a 1080p30 song, on each
#    video path, against `mpv --vo=x11 --no-terminal` in a window of the
#    video area's size (860 x 583), and the OpenGL path against the bare
#    widget (bench/barempv) playing the same song. Every player is timed
#    over the same window: from the moment the song is handed to it (our
#    key "s", mpv's loadfile through its IPC socket once its idle window
#    shows) to 20 s later; runs of ours and of the others alternate, and the
#    load average at each run is printed beside the figures.
# 2. Key to first frame for a first and a later song on each video path,
#    against the bare Qt + libmpv render widget (bench/barempv) drawing the
#    same way.
# 3. The later song with this machine's sound (none, here) against the
#    same with the null audio output asked for (LIRANA_AUDIO_OUTPUT=null).
set -euo pipefail
. "$(dirname "$0")/common.sh"
bench_prepare Lirana "${1:-}"
cmake --build "$build" -j2 --target bench_barempv >/dev/null
runs="${2:-5}"
parts="${3:-cpu frames}"
bare="$build/bench/bench_barempv"
seconds=20

song="$work/cancion.mp4"
ffmpeg -v error -f lavfi -i "testsrc2=size=1920x1080:rate=30" -f lavfi -i "sine=frequency=440" \
  -t $((seconds + 8)) -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac -shortest "$song"
short="$work/corta.mp4"
ffmpeg -v error -f lavfi -i "testsrc2=size=1920x1080:rate=30" -f lavfi -i "sine=frequency=660" \
  -t 6 -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac -shortest "$short"

# A program folder whose media folder holds the songs and the sample marker
# (so no download offer comes up at start).
program="$work/Lirana"
cp -r "$build/Lirana" "$program"
rm -rf "$program/LMUSIC" && mkdir "$program/LMUSIC"
marker=$(bench_sample_marker)
cp "$short" "$program/LMUSIC/$marker"

window_of() { bench_window "$1"; }
press() { xdotool windowfocus --sync "$1" key "$2"; }
cpu_over() { bench_cpu_over "$1" $seconds; } # pid -> "cpu-seconds rss-MiB" over the next 20 s
key_cpu() { # command... -> "cpu-seconds rss-MiB" over 20 s from the key "s"
  local pid w
  "$@" >/dev/null 2>&1 &
  pid=$!
  w=$(window_of $pid)
  sleep 1
  press "$w" s
  cpu_over $pid
  kill $pid; wait $pid 2>/dev/null || true
}
mpv_cpu() { # -> the same, from mpv's loadfile, once its idle window shows
  local pid sock="$work/mpv.sock"
  mpv --vo=x11 --ao=null --no-terminal --no-config --geometry=860x583 --title=Fandel \
    --idle=yes --force-window=yes --input-ipc-server="$sock" &
  pid=$!
  window_of $pid >/dev/null
  sleep 1
  bench_mpv_loadfile "$sock" "$song"
  cpu_over $pid
  kill $pid; wait $pid 2>/dev/null || true
}
loadavg() { cut -d' ' -f1 /proc/loadavg; }

# Five songs, played in name order before the sample marker; each run
# starts one and changes song four times.
songs=()
for n in a b c d e; do
  cp "$song" "$program/LMUSIC/00$n.mp4"
  songs+=("$program/LMUSIC/00$n.mp4")
done

key_frames() { # command... -> "first later..." key-to-frame ms
  local log="$work/marks" pid w
  rm -f "$log"
  LIRANA_BENCH_LOG="$log" "$@" >/dev/null 2>&1 &
  pid=$!
  w=$(window_of $pid)
  sleep 2
  for _ in "${songs[@]}"; do
    press "$w" s; sleep 3
  done
  kill $pid; wait $pid 2>/dev/null || true
  awk '$1 == "load" { l = $2 } $1 == "frame" && l { printf "%.1f ", ($2 - l) / 1e6; l = 0 } END { print "" }' "$log"
}

if [[ $parts == *cpu* ]]; then
  declare -A cpu rss load
  for _ in $(seq "$runs"); do
    for who in sw mpv gl bare baresw; do
      load[$who]+="$(loadavg) "
      # Next plays the first entry, 00a.mp4: the 1080p song.
      case $who in
        mpv) r=$(mpv_cpu) ;;
        bare) r=$(key_cpu "$bare" "${songs[0]}") ;;
        baresw) r=$(BARE_VIDEO=sw key_cpu "$bare" "${songs[0]}") ;;
        *) r=$(LIRANA_VIDEO=$who key_cpu "$program/Lirana") ;;
      esac
      cpu[$who]+="${r% *} "; rss[$who]+="${r#* } "
    done
  done
  echo "== 20 s of a 1080p30 song ($runs runs each, in turn)"
  bench_stats sw "CPU s, ours, software path" ${cpu[sw]}
  bench_stats gl "CPU s, ours, OpenGL path" ${cpu[gl]}
  bench_stats mp "CPU s, mpv --vo=x11" ${cpu[mpv]}
  bench_stats bw "CPU s, bare widget (OpenGL)" ${cpu[bare]}
  bench_stats bs "CPU s, bare widget (software)" ${cpu[baresw]}
  bench_stats _ "RSS MiB, ours, software path" ${rss[sw]}
  bench_stats _ "RSS MiB, ours, OpenGL path" ${rss[gl]}
  bench_stats _ "RSS MiB, mpv --vo=x11" ${rss[mpv]}
  bench_stats _ "RSS MiB, bare widget (OpenGL)" ${rss[bare]}
  bench_stats _ "RSS MiB, bare widget (software)" ${rss[baresw]}
  for who in sw gl mpv bare baresw; do echo "load at the runs, $who: ${load[$who]}"; done
  bench_ratio "ratio CPU ours (software) / mpv --vo=x11" "$sw" "$mp"
  bench_ratio "ratio CPU ours (OpenGL) / mpv --vo=x11" "$gl" "$mp"
  bench_ratio "ratio CPU ours (OpenGL) / bare widget (OpenGL)" "$gl" "$bw"
  bench_ratio "ratio CPU ours (software) / bare widget (software)" "$sw" "$bs"
fi

[[ $parts == *frames* ]] || exit 0
declare -A first second load
for _ in $(seq "$runs"); do
  for who in ours_sw bare_sw ours_gl bare_gl ours ours_null; do
    load[$who]+="$(loadavg) "
    case $who in
      ours) r=$(key_frames "$program/Lirana") ;;
      ours_null) r=$(LIRANA_AUDIO_OUTPUT=null key_frames "$program/Lirana") ;;
      ours_sw) r=$(LIRANA_VIDEO=sw key_frames "$program/Lirana") ;;
      ours_gl) r=$(LIRANA_VIDEO=gl key_frames "$program/Lirana") ;;
      bare_sw) r=$(BARE_VIDEO=sw key_frames "$bare" "${songs[@]}") ;;
      bare_gl) r=$(key_frames "$bare" "${songs[@]}") ;;
    esac
    set -- $r nan nan
    first[$who]+="$1 "; shift
    second[$who]+="$(printf '%s ' "${@:1:$((${#songs[@]} - 1))}")"
  done
done
echo "== key to first frame, ms ($runs runs each, in turn, of a first song and $((${#songs[@]} - 1)) changes; this machine has $( [ -e /dev/snd ] && echo a || echo no ) sound device)"
bench_stats f_sw "first song, ours (software path)" ${first[ours_sw]}
bench_stats s_sw "later song, ours (software path)" ${second[ours_sw]}
bench_stats f_gl "first song, ours (OpenGL path)" ${first[ours_gl]}
bench_stats s_gl "later song, ours (OpenGL path)" ${second[ours_gl]}
bench_stats f_bsw "first song, bare widget (software)" ${first[bare_sw]}
bench_stats s_bsw "later song, bare widget (software)" ${second[bare_sw]}
bench_stats f_bgl "first song, bare widget (OpenGL)" ${first[bare_gl]}
bench_stats s_bgl "later song, bare widget (OpenGL)" ${second[bare_gl]}
bench_stats s_ours "later song, ours (this machine's path and sound)" ${second[ours]}
bench_stats s_null "later song, ours (this machine's path, null audio output)" ${second[ours_null]}
for who in ours_sw bare_sw ours_gl bare_gl ours ours_null; do echo "load at the runs, $who: ${load[$who]}"; done
bench_ratio "ratio first song ours / bare (software)" "$f_sw" "$f_bsw"
bench_ratio "ratio first song ours / bare (OpenGL)" "$f_gl" "$f_bgl"
bench_ratio "ratio later song ours / bare (software)" "$s_sw" "$s_bsw"
bench_ratio "ratio later song ours / bare (OpenGL)" "$s_gl" "$s_bgl"
bench_ratio "ratio later song ours (software) / bare (OpenGL)" "$s_sw" "$s_bgl"
bench_ratio "ratio later song ours, this machine's sound / null audio output" "$s_ours" "$s_null"
