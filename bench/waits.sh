#!/usr/bin/env bash
# The singers' waits (bench/waits/waits_bench.cpp).
# 1. Reading the lengths of 300 queued songs off the window's thread: 75
#    each of an mp4 video, an MP3+G pair, a zipped MP3+G pair and a zipped
#    mp4 (hard links of four songs of 3 to 4 minutes made by ffmpeg, so
#    each is a file of its own to read). Reports the time to read them all
#    and the longest wait of a 1 ms timer on the asking thread (goal < 20 ms);
#    the anchor: the same timer as long with nothing read, in turn.
# 2. The phone page's api/estado with those 300 requests waiting, from 100
#    singers, their minutes in every reply, while 200 phones poll every 3 s
#    with 10 more requests a second (bench/phones/phones.py, 60 s): p50 and
#    p99 of estado (goal p99 < 20 ms); the anchor: the same queue without
#    the minutes, in turn.
#   bench/waits.sh [BUILD_DIR] [runs] [seconds]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/common.sh"
bench_prepare bench_waits "${1:-}"
runs="${2:-3}"
seconds="${3:-60}"

made="$work/made"
songs="$work/songs"
mkdir -p "$made" "$songs"
tone() { ffmpeg -v error -f lavfi -i "sine=frequency=$2:duration=$3" -c:a libmp3lame -b:a 64k "$1"; }
ffmpeg -v error -f lavfi -i "color=c=blue:size=64x48:rate=2" -f lavfi -i "sine=frequency=440" \
  -t 200 -c:v mpeg4 -c:a aac -b:a 32k -shortest "$made/video.mp4"
tone "$made/par.mp3" 330 210
head -c $((24 * 300 * 210)) /dev/zero >"$made/par.cdg"
(cd "$made" && zip -q par.zip par.cdg par.mp3 && zip -q video.zip video.mp4)
for i in $(seq -w 0 74); do
  ln "$made/video.mp4" "$songs/Video $i.mp4"
  ln "$made/par.cdg" "$songs/Par $i.cdg"
  ln "$made/par.mp3" "$songs/Par $i.mp3"
  ln "$made/par.zip" "$songs/Zip par $i.zip"
  ln "$made/video.zip" "$songs/Zip video $i.zip"
done

echo "== lengths of 300 songs, read off the asking thread ($runs runs)"
for _ in $(seq "$runs"); do
  # The files' pages dropped where we may, so each run reads from the disk.
  sync; echo 1 >/proc/sys/vm/drop_caches 2>/dev/null || true
  "$build/bench/bench_waits" lengths "$songs" | tee -a "$work/lengths"
  ms=$(tail -1 "$work/lengths" | awk '{ print $4 }')
  "$build/bench/bench_waits" idle "$ms" | tee -a "$work/idle"
done
col() { awk -v c="$2" '{ print $c }' "$1"; }
bench_stats _ "read all ms" $(col "$work/lengths" 4)
bench_stats stall "longest stall of the asking thread, ms (goal < 20)" $(col "$work/lengths" 6)
bench_stats idle "longest stall, nothing read (anchor), ms" $(col "$work/idle" 2)

echo "== api/estado with 300 requests waiting, 200 phones polling every 3 s, 10 requests/s, $seconds s ($runs runs)"
room() { # rooms-file [plain]
  local out="$work/url" pid
  : >"$out"
  "$build/bench/bench_waits" serve 0 "$songs" ${2:-} >"$out" &
  pid=$!
  for _ in $(seq 100); do [ -s "$out" ] && break; nap 0.1; done
  /usr/bin/python3 "$here/phones/phones.py" "$(head -1 "$out")" --seconds "$seconds" >"$work/room.json"
  /usr/bin/python3 -c 'import json, sys; r = json.load(open(sys.argv[1]))
print(r.get("p99_estado", "nan"), r["failed"], r["n"], r["p50"])' "$work/room.json" | tee -a "$1"
  kill $pid; wait $pid 2>/dev/null || true
}
for _ in $(seq "$runs"); do
  room "$work/rooms"
  room "$work/plain" plain
done
bench_stats p99 "api/estado p99 ms (goal < 20)" $(col "$work/rooms" 1)
bench_stats plain "api/estado p99 ms without the minutes (anchor)" $(col "$work/plain" 1)
echo "requests answered / failed per run: $(awk '{ printf "%s/%s ", $3, $2 }' "$work/rooms")"
echo "($(nproc) cores, load $(bench_load))"
