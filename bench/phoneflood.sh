#!/usr/bin/env bash
# Strangers against the phones' server. First, the server alone
# (bench/phones/phones_server.cpp): a phone of its own address asks for the
# page every half second while one address, then 64 addresses, hold
# connections silent or send requests a byte a second, each reopened as soon
# as it is closed (bench/phones/crowd.py); goal: every page within 1 s.
# Then the real program with 100,000 songs while a 1080p30 song plays: the
# key "t" to the control panel, seen from outside (bench/keylag/xkeylag.c),
# with no phones and while 200 addresses, each under its rate, flood the
# server with searches made to cost the most and 20 phones poll api/estado
# (bench/phones/flood.py); goals: "t" p90 within 1.5 times that with no
# flood, api/estado p99 under 50 ms.
# Needs xdotool, ffmpeg, ImageMagick's import, zbarimg and the X11, XTest
# and Damage development files; starts an Xvfb display of its own when
# there is none.
#   bench/phoneflood.sh [BUILD_DIR] [runs] [presses per run] [parts: crowds flood]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
if [ -z "${DISPLAY:-}" ]; then
  exec "$here/../tests/support/own-display.sh" "$0" "$@"
fi
. "$here/common.sh"
bench_prepare Lirana "${1:-}"
cmake --build "$build" -j2 --target bench_phones >/dev/null
runs="${2:-3}"
presses="${3:-12}"
parts="${4:-crowds flood}"
flood_seconds=$((presses * 2 + 15))
cc -O2 -o "$work/xkeylag" "$root/bench/keylag/xkeylag.c" -lX11 -lXtst -lXdamage
loadavg() { cut -d' ' -f1 /proc/loadavg; }

# ---- The crowds, against the server alone.
if [[ $parts == *crowds* ]]; then
"$build/bench/bench_phones" 0 200 >"$work/alone.url" &
alone=$!
for _ in $(seq 100); do [ -s "$work/alone.url" ] && break; nap 0.1; done
url=$(head -1 "$work/alone.url")
echo "== a phone's page while strangers hold the server's places (server alone, 15 s each)"
for crowd in "1 64 hold" "1 64 trickle" "64 1 hold" "64 1 trickle"; do
  set -- $crowd
  out=$(/usr/bin/python3 "$root/bench/phones/crowd.py" "$url" --addresses "$1" --each "$2" --kind "$3")
  printf '%2s address(es) x %2s, %-7s %s (load %s)\n' "$1" "$2" "$3" "$out" "$(loadavg)"
done
kill $alone; wait $alone 2>/dev/null || true
fi
[[ $parts == *flood* ]] || exit 0

# ---- The flood, against the program.
song="$work/cancion.mp4"
ffmpeg -v error -f lavfi -i "testsrc2=size=1920x1080:rate=30" -f lavfi -i "sine=frequency=440" \
  -t $((flood_seconds + 30)) -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac -shortest "$song"
tiny="$work/corta.mp4"
ffmpeg -v error -f lavfi -i "testsrc2=size=320x240:rate=30" -t 2 -c:v libx264 -pix_fmt yuv420p "$tiny"
bench_program_folder "$build/Lirana"
cp "$song" "$program/LMUSIC/00a.mp4"
# 100,000 songs for the searches to go through: links to short clips (a
# file takes 65,000 links at most on ext4).
cp "$tiny" "$work/corta2.mp4"
/usr/bin/python3 -c 'import os, sys
for i in range(100000): os.link(sys.argv[1 + i % 2], os.path.join(sys.argv[3], "Tema %06d.mp4" % i))' \
  "$tiny" "$work/corta2.mp4" "$program/LMUSIC"
port=$(/usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
printf '[pedidos]\npuerto=%s\ndireccion=127.0.0.1\n' "$port" >"$program/Config/Pedidos.ini"
echo 1 >"$program/Config/Pedidos.txt"

# Window points of keylag.sh: a flat spot of the control panel, its close mark.
probe="432 187"
close="648 149"

one_run() { # quiet|flood -> appends the presses to keys.MODE, the flood's figures to flood.json
  local mode=$1 pid w url flood_pid=""
  rm -f "$program/Config/Cola.txt"
  "$program/Lirana" >/dev/null 2>"$work/stderr.$mode" &
  pid=$!
  w=$(bench_window $pid)
  nap 3
  url=$(bench_page_url "$w")
  if [ -z "$url" ]; then
    echo "no page address on the cover; see bench_page_url in bench/common.sh" >&2
    kill $pid; wait $pid 2>/dev/null || true
    return 1
  fi
  xdotool windowfocus --sync "$w" key s
  nap 2
  if [ "$mode" = flood ]; then
    /usr/bin/python3 "$root/bench/phones/flood.py" "$url" --seconds "$flood_seconds" >>"$work/flood.json" &
    flood_pid=$!
    nap 4
  fi
  echo "$(loadavg)" >>"$work/load.$mode"
  "$work/xkeylag" keys "$w" t $probe $close "$presses" >>"$work/keys.$mode" \
    || echo "xkeylag failed ($mode)" >&2
  [ -n "$flood_pid" ] && wait "$flood_pid"
  kill $pid; wait $pid 2>/dev/null || true
}

for _ in $(seq "$runs"); do
  one_run quiet
  one_run flood
done

echo "== key \"t\" to the control panel while a song plays, 100,000 songs, ms ($runs runs of $presses presses, in turn)"
for mode in quiet flood; do
  f="$work/keys.$mode"
  printf '%-5s median %7.2f  p90 %7.2f  max %7.2f  (n %d, failed %d; load %s)\n' $mode \
    "$(bench_pct "$f" 50)" "$(bench_pct "$f" 90)" "$(bench_pct "$f" 100)" "$(grep -vc nan "$f")" \
    "$(grep -c nan "$f" || true)" "$(tr '\n' ' ' <"$work/load.$mode")"
done
bench_ratio "ratio p90 flood / quiet (goal <= 1.5)" "$(bench_pct "$work/keys.flood" 90)" "$(bench_pct "$work/keys.quiet" 90)"
echo "== the flood, per run: 200 addresses x 4 searches/s, 20 phones polling api/estado each second (goal: estado p99 < 50 ms)"
cat "$work/flood.json"
echo "($(nproc) cores, load $(bench_load))"
