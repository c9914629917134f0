#!/usr/bin/env bash
# A 200 MB download from a real FTP server (pyftpdlib, sending with sendfile)
# on loopback through FetchFile in the real window (real player, progress
# panel shown), against curl in active mode on the same server and file.
#   bench/download.sh [BUILD_DIR] [RUNS]   (BUILD_DIR configured with -DLIRANA_BENCH=ON)
# Needs an X display (runs under xvfb-run when DISPLAY is unset).
# Prints the median rate of each in MB/s and the ratio ours / curl.
set -euo pipefail
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi
command -v curl >/dev/null || { echo "curl is missing: apt-get install curl"; exit 1; }
. "$(dirname "$0")/common.sh"
bench_prepare bench_download "${1:-}"
runs="${2:-5}"
size_mb=200
server_pid=""
trap '[ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null; rm -rf "$work"' EXIT

name="07_Amor_Bajo_la_Lluvia.mp4"
mkdir -p "$work/ftp/lpremium" "$work/program/Config" "$work/program/LMUSIC" "$work/curl"
head -c $((size_mb * 1024 * 1024)) /dev/urandom > "$work/ftp/lpremium/$name"
coproc SERVER { exec /usr/bin/python3 "$root/tests/download/real_ftp.py" "$work/ftp" karaoke bench; }
server_pid=$SERVER_PID
read -r port <&"${SERVER[0]}"
printf '[servidor]\nhost=127.0.0.1\nport=%s\nuser=karaoke\npassword=bench\n' "$port" \
  > "$work/program/Config/Servidor.ini"

bytes=$((size_mb * 1024 * 1024))
ours=()
while read -r got ms; do
  [ "$got" -eq "$bytes" ] || { echo "short download: $got bytes"; exit 1; }
  ours+=("$ms")
done < <("$build/bench/bench_download" "$work/program" "$name" "$runs" 2>"$work/bench.err")
[ "${#ours[@]}" -eq "$runs" ] || { cat "$work/bench.err"; exit 1; }

theirs=()
for _ in $(seq "$runs"); do
  rm -f "$work/curl/$name"
  s=$(date +%s%N)
  curl -s --ftp-port - -o "$work/curl/$name" "ftp://karaoke:bench@127.0.0.1:$port/lpremium/$name"
  e=$(date +%s%N)
  theirs+=($(( (e - s) / 1000000 )))
done

median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR + 1) / 2)]}'; }
m_ours=$(median "${ours[@]}")
m_theirs=$(median "${theirs[@]}")
echo "FetchFile ms: ${ours[*]}"
echo "curl ms:      ${theirs[*]}"
awk -v o="$m_ours" -v t="$m_theirs" -v mb="$size_mb" 'BEGIN {
  printf "median MB/s: FetchFile %.0f, curl %.0f; ratio ours/curl %.2f\n", mb * 1000 / o, mb * 1000 / t, t / o }'
