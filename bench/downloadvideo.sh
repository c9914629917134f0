#!/usr/bin/env bash
# A 720p30 song playing in the real window while a 50 MB download runs behind
# the progress panel from a real FTP server (pyftpdlib) on loopback that
# sends at 5 MB/s: the video's frames drawn per second and mpv's dropped
# frames per second, against the same song with no download; and the
# download's time against curl's on the same server and file. Runs the three
# in turn (no download, ours, curl, no download, ...), each line with the
# load average at its end.
#   bench/downloadvideo.sh [BUILD_DIR] [RUNS]   (BUILD_DIR configured with -DLIRANA_BENCH=ON)
# Needs an X display (runs under xvfb-run when DISPLAY is unset), ffmpeg and curl.
set -euo pipefail
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi
for tool in curl ffmpeg; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: apt-get install $tool"; exit 1; }
done
. "$(dirname "$0")/common.sh"
bench_prepare bench_downloadvideo "${1:-}"
runs="${2:-3}"
rate=$((5 * 1024 * 1024))
size_mb=50
bytes=$((size_mb * 1024 * 1024))
server=""
trap '[ -n "$server" ] && kill "$server" 2>/dev/null; rm -rf "$work"' EXIT

name="07_Amor_Bajo_la_Lluvia.mp4"
mkdir -p "$work/ftp/lpremium" "$work/curl" "$work/prog/Config" "$work/prog/LMUSIC"
head -c "$bytes" /dev/urandom > "$work/ftp/lpremium/$name"
song="$work/cancion.mp4"
ffmpeg -v error -f lavfi -i "testsrc2=size=1280x720:rate=30" -f lavfi -i "sine=frequency=440" \
  -t 60 -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac -shortest "$song"

/usr/bin/python3 "$root/tests/download/real_ftp.py" "$work/ftp" karaoke bench --rate "$rate" > "$work/server.out" &
server=$!
for _ in $(seq 300); do [ -s "$work/server.out" ] && break; sleep 0.1; done
read -r port < "$work/server.out"
printf '[servidor]\nhost=127.0.0.1\nport=%s\nuser=karaoke\npassword=bench\n' "$port" > "$work/prog/Config/Servidor.ini"

load() { cut -d' ' -f1-3 /proc/loadavg; }
prog="$build/bench/bench_downloadvideo"
ours() { "$prog" "$work/prog" "$song" "$@" 2>"$work/err" || { cat "$work/err" >&2; exit 1; }; }

idle_fps=() dl_fps=() idle_drop=() dl_drop=() ours_ms=() curl_ms=() ratios=()
for i in $(seq "$runs"); do
  read -r f d _ _ <<< "$(ours idle 10)"
  idle_fps+=("$f"); idle_drop+=("$d")
  echo "run $i  no download:  $f frames/s, $d dropped/s        load $(load)"
  read -r f d got ms <<< "$(ours "$name")"
  [ "$got" -eq "$bytes" ] || { echo "short download: $got bytes" >&2; exit 1; }
  dl_fps+=("$f"); dl_drop+=("$d"); ours_ms+=("$ms")
  echo "run $i  our download: $f frames/s, $d dropped/s, $ms ms  load $(load)"
  rm -f "$work/curl/$name"
  # curl's own clock, over the same stretch as ours: connection to last byte.
  s=$(curl -s --ftp-port - -w '%{time_total}' -o "$work/curl/$name" \
        "ftp://karaoke:bench@127.0.0.1:$port/lpremium/$name")
  [ "$(stat -c %s "$work/curl/$name")" -eq "$bytes" ] || { echo "curl: short download" >&2; exit 1; }
  c=$(awk -v s="$s" 'BEGIN { printf "%d", s * 1000 }')
  curl_ms+=("$c")
  ratios+=("$(awk -v o="$ms" -v t="$c" 'BEGIN { printf "%.3f", o / t }')")
  echo "run $i  curl:         $c ms                              load $(load)"
done
echo "== a 720p30 song, $size_mb MB at $((rate / 1024 / 1024)) MB/s, $runs runs in turn; load $(load)"
bench_stats a "frames/s, no download" "${idle_fps[@]}"
bench_stats b "frames/s, during our download" "${dl_fps[@]}"
bench_stats _ "mpv dropped frames/s, no download" "${idle_drop[@]}"
bench_stats _ "mpv dropped frames/s, during our download" "${dl_drop[@]}"
bench_stats _ "download ms, ours (song playing)" "${ours_ms[@]}"
bench_stats _ "download ms, curl" "${curl_ms[@]}"
bench_stats _ "our time / curl time" "${ratios[@]}"
bench_ratio "frames/s during our download / without" "$b" "$a"
