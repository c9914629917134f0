#!/usr/bin/env bash
# A 200 MB download from a real FTP server (pyftpdlib, sending with sendfile)
# on loopback, through
# FetchFile in the real window, against curl in active mode on the same
# server and file.
#   bench/download.sh [BUILD_DIR] [RUNS]   (BUILD_DIR configured with -DLIRANA_BENCH=ON)
# Needs an X display (runs under xvfb-run when DISPLAY is unset).
# Prints the median rate of each in MB/s and the ratio ours / curl.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build-bench}"
runs="${2:-5}"
size_mb=200
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi
if [ ! -x "$build/bench/bench_download" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DLIRANA_BENCH=ON -DLIRANA_TESTS=OFF >/dev/null
  cmake --build "$build" -j2 --target bench_download >/dev/null
fi
command -v curl >/dev/null || { echo "curl is missing (scripts/deps.sh lists it)"; exit 1; }

work="$(mktemp -d)"
server_pid=""
cleanup() { [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"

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
