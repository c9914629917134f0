#!/usr/bin/env bash
# A room of phones while a song plays: 200 phones, each from its own
# loopback address (127.0.0.2 and on), poll api/estado every 3 s as the page
# does, with 10 more requests a second over the room (searches, song
# requests, withdrawals), for 60 s (bench/phones/phones.py). Against the
# real program with the switch "Pedidos por celular" on, the server on
# 127.0.0.1, while a 1080p30 song plays; and the same song with the switch
# off and the same load knocking at the closed port, in turn in the same
# run. Reports the API's latency (p50, p99; goal p99 <= 50 ms), the
# program's CPU with the switch on over off (goal <= 1.1), and mpv's
# dropped frames for the song. First, as the anchor, the server alone
# (bench/phones/phones_server.cpp) under the same load.
# Needs xdotool, ffmpeg, ImageMagick's import and zbarimg; starts an Xvfb
# display of its own when there is none.
#   bench/phones.sh [BUILD_DIR] [runs] [seconds]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
if [ -z "${DISPLAY:-}" ]; then
  exec "$here/../tests/support/own-display.sh" "$0" "$@"
fi
. "$here/common.sh"
bench_prepare Lirana "${1:-}"
cmake --build "$build" -j2 --target bench_phones >/dev/null
runs="${2:-3}"
seconds="${3:-60}"
phones="$root/bench/phones/phones.py"

song="$work/cancion.mp4"
ffmpeg -v error -f lavfi -i "testsrc2=size=1920x1080:rate=30" -f lavfi -i "sine=frequency=440" \
  -t $((seconds + 20)) -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac -shortest "$song"
tiny="$work/corta.mp4"
ffmpeg -v error -f lavfi -i "testsrc2=size=320x240:rate=30" -t 2 -c:v libx264 -pix_fmt yuv420p "$tiny"

# The program folder: the 1080p song first in name order, then 200 songs for
# the phones to find (links to one short clip), and the sample marker.
bench_program_folder "$build/Lirana"
cp "$song" "$program/LMUSIC/00a.mp4"
for i in $(seq -w 0 199); do ln "$tiny" "$program/LMUSIC/Tema $i.mp4"; done
port=$(/usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
printf '[pedidos]\npuerto=%s\ndireccion=127.0.0.1\n' "$port" >"$program/Config/Pedidos.ini"

loadavg() { cut -d' ' -f1 /proc/loadavg; }
press() { xdotool windowfocus --sync "$1" key "$2"; }

# The load against URL for the measured time; "p50 p99 failed" to $2's file.
room() { # url out-file
  /usr/bin/python3 "$phones" "$1" --seconds "$seconds" >"$2.json"
  /usr/bin/python3 -c 'import json, sys; r = json.load(open(sys.argv[1]))
print(r["p50"], r["p99"], r["failed"], r["n"])' "$2.json" >"$2"
}

one_run() { # on|off -> appends "cpu drops load" and the room's figures
  local mode=$1 log="$work/marks" pid w url
  printf '%s\n' "$([ "$mode" = on ] && echo 1 || echo 0)" >"$program/Config/Pedidos.txt"
  # Each run starts with an empty queue, so that "s" starts the 1080p song
  # and not a request left by the run before.
  rm -f "$program/Config/Cola.txt"
  rm -f "$log"
  LIRANA_BENCH_LOG="$log" "$program/Lirana" >/dev/null 2>"$work/stderr.$mode" &
  pid=$!
  w=$(bench_window $pid)
  nap 2
  if [ "$mode" = on ]; then
    url=$(bench_page_url "$w")
    if [ -z "$url" ]; then
      echo "no page address on the cover (switch on); see bench_page_url in bench/common.sh" >&2
      kill $pid; wait $pid 2>/dev/null || true
      return 1
    fi
  else
    # Nothing listens: the same room knocks at the closed port.
    url="http://127.0.0.1:$port/k/cerrado/"
  fi
  press "$w" s
  nap 2
  room "$url" "$work/room.$mode" &
  local room_pid=$!
  local cpu
  cpu=$(bench_cpu_over $pid "$seconds")
  wait $room_pid
  press "$w" s   # the next song: the program logs the drops of this one
  nap 1
  local drops
  drops=$(awk '$1 == "drops" { print $2; exit }' "$log")
  echo "${cpu% *} ${drops:-nan} $(loadavg)" >>"$work/runs.$mode"
  cat "$work/room.$mode" >>"$work/rooms.$mode"
  kill $pid; wait $pid 2>/dev/null || true
}

# The anchor: the server alone, same load, same machine.
alone() {
  local out="$work/alone.url" pid
  "$build/bench/bench_phones" 0 200 >"$out" &
  pid=$!
  for _ in $(seq 100); do [ -s "$out" ] && break; nap 0.1; done
  room "$(head -1 "$out")" "$work/room.alone" &
  local room_pid=$!
  local cpu
  cpu=$(bench_cpu_over $pid "$seconds")
  wait $room_pid
  echo "${cpu% *} $(loadavg)" >>"$work/runs.alone"
  cat "$work/room.alone" >>"$work/rooms.alone"
  kill $pid; wait $pid 2>/dev/null || true
}

alone
for _ in $(seq "$runs"); do
  one_run on
  one_run off
done

col() { awk -v c="$2" '{ print $c }' "$1"; }
echo "== 200 phones polling every 3 s and 10 requests/s for $seconds s ($runs runs, on and off in turn)"
bench_stats _ "API p50 ms, server alone" $(col "$work/rooms.alone" 1)
bench_stats _ "API p99 ms, server alone" $(col "$work/rooms.alone" 2)
bench_stats _ "CPU s, server alone" $(col "$work/runs.alone" 1)
bench_stats _ "API p50 ms, program, song playing" $(col "$work/rooms.on" 1)
bench_stats p99 "API p99 ms, program, song playing (goal <= 50)" $(col "$work/rooms.on" 2)
echo "requests answered / failed per run, switch on: $(awk '{ printf "%s/%s ", $4, $3 }' "$work/rooms.on")"
bench_stats on "CPU s, program, switch on" $(col "$work/runs.on" 1)
bench_stats off "CPU s, program, switch off" $(col "$work/runs.off" 1)
bench_ratio "ratio CPU switch on / off (goal <= 1.1)" "$on" "$off"
echo "mpv's dropped frames per run, switch on: $(col "$work/runs.on" 2 | tr '\n' ' ')"
echo "mpv's dropped frames per run, switch off: $(col "$work/runs.off" 2 | tr '\n' ' ')"
echo "load at the runs, on: $(col "$work/runs.on" 3 | tr '\n' ' '); off: $(col "$work/runs.off" 3 | tr '\n' ' ')"
echo "($(nproc) cores, load $(bench_load))"
