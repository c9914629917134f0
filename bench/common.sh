# Sourced by the benchmark scripts. bench_prepare TARGET [BUILD_DIR]
# builds the benchmark program TARGET (configuring BUILD_DIR with
# -DLIRANA_BENCH=ON when needed) and sets root, build and a scratch folder
# work, removed at exit, with a private runtime folder inside it.
bench_prepare() {
  root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
  build="${2:-$root/build-bench}"
  if [ ! -f "$build/CMakeCache.txt" ] || ! grep -q 'LIRANA_BENCH:BOOL=ON' "$build/CMakeCache.txt"; then
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DLIRANA_BENCH=ON -DLIRANA_TESTS=OFF >/dev/null
  fi
  cmake --build "$build" -j2 --target "$1" >/dev/null
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
  export XDG_RUNTIME_DIR="$work/runtime"
  mkdir -m 700 "$XDG_RUNTIME_DIR"
  # Waiting without a process per look: read with a timeout on a pipe that
  # never gets data.
  mkfifo "$work/never"
  exec {never}<>"$work/never"
}

# nap SECONDS (after bench_prepare).
nap() { read -r -t "$1" -u "$never" || true; }

# bench_run_to_mark LOG MARK COMMAND...: starts COMMAND in the background
# with LIRANA_BENCH_LOG=LOG and waits, 120 s at most, for the program to log
# MARK; sets pid, and mark_ms to the milliseconds from exec to the mark (-1
# when it never came).
bench_run_to_mark() {
  local log="$1" mark="$2" t0 t1="" i l lines; shift 2
  rm -f "$log"
  t0=${EPOCHREALTIME/./}
  LIRANA_BENCH_LOG="$log" "$@" >/dev/null 2>&1 &
  pid=$!
  for (( i = 0; i < 12000; i++ )); do
    nap 0.01
    [ -f "$log" ] || continue
    mapfile -t lines < "$log"
    for l in "${lines[@]}"; do [[ $l == "$mark "* ]] && t1=$(( ${l#"$mark" } / 1000 )); done
    [ -n "$t1" ] && break
  done
  mark_ms=$(( ${t1:-0} > 0 ? (t1 - t0) / 1000 : -1 ))
}

# bench_stats VAR LABEL VALUES...: prints the median with min and max of the
# values (negative or "nan" ones are failed runs, left out) and sets VAR to
# the median.
bench_stats() {
  local var="$1" label="$2" line; shift 2
  line=$(printf '%s\n' "$@" | grep -v nan | awk '$1 >= 0' | sort -g | awk '{ v[NR] = $1 } END {
    if (!NR) { print "nan none"; exit }
    m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%.3f median %9.3f  (min %.3f, max %.3f, n %d)\n", m, m, v[1], v[NR], NR }')
  printf -v "$var" '%s' "${line%% *}"
  printf '%-46s %s\n' "$label" "${line#* }"
}

# bench_ratio LABEL A B: prints "LABEL: A / B".
bench_ratio() { awk -v a="$2" -v b="$3" -v l="$1" 'BEGIN { if (b > 0) printf "%s: %.2f\n", l, a / b }'; }

# The sample marker: with this file in the media folder the program makes no
# download offer at start.
bench_sample_marker() {
  sed -n '/kCatalogue = {/,/};/s/^ *"\([^"]*\)",*$/\1/p' "$root/src/download/downloadconstants.h" | sed -n 2p
}

# bench_program_folder FOLDER: a copy of the program folder FOLDER in the
# scratch folder, its media folder empty but for the sample marker (so no
# download offer comes at start); sets program to it.
bench_program_folder() {
  program="$work/Lirana"
  cp -r "$1" "$program"
  rm -rf "$program/LMUSIC" && mkdir "$program/LMUSIC"
  : > "$program/LMUSIC/$(bench_sample_marker)"
}

# bench_load: the load average over 1, 5 and 15 minutes, for printing beside
# a figure.
bench_load() { cut -d' ' -f1-3 /proc/loadavg; }

# bench_first_paint LOG COMMAND...: starts the program with LIRANA_BENCH_LOG=LOG
# and prints "ms rss-MiB": exec to its "cover" mark, and its resident memory
# 3 s after it; then ends it. ms is -1 when no mark came within 120 s.
bench_first_paint() {
  local log="$1"; shift
  bench_run_to_mark "$log" cover "$@"
  nap 3
  echo "$mark_ms $(awk '/VmRSS/ { printf "%.1f", $2 / 1024 }' /proc/$pid/status)"
  kill $pid; wait $pid 2>/dev/null || true
}

# Measures of a player process (after bench_prepare).
# bench_window PID: its first visible window titled "Fandel", waited for.
bench_window() { xdotool search --sync --all --onlyvisible --pid "$1" --name '^Fandel$' | head -1; }

# bench_cpu_over PID SECONDS: "cpu-seconds rss-MiB" of the process over the
# next SECONDS (user and system time; resident memory at the end).
bench_cpu_over() {
  local c0 c1 tick
  tick=$(getconf CLK_TCK)
  c0=$(awk '{ print $14 + $15 }' "/proc/$1/stat")
  sleep "$2"
  c1=$(awk '{ print $14 + $15 }' "/proc/$1/stat")
  echo "$(( c1 - c0 )) $(awk '/VmRSS/ { print $2 }' "/proc/$1/status")" \
    | awk -v t="$tick" '{ printf "%.2f %.1f\n", $1 / t, $2 / 1024 }'
}

# bench_mpv_loadfile SOCKET FILE: hands FILE to an mpv started with
# --input-ipc-server=SOCKET.
bench_mpv_loadfile() {
  /usr/bin/python3 -c 'import json, socket, sys
s = socket.socket(socket.AF_UNIX); s.connect(sys.argv[1])
s.sendall(json.dumps({"command": ["loadfile", sys.argv[2]]}).encode() + b"\n"); s.recv(4096)' "$1" "$2"
}

# bench_pct FILE P: the P-th percentile of the numbers in FILE ("nan" lines,
# failed measures, left out).
bench_pct() {
  grep -v nan "$1" | sort -g | awk -v p="$2" '{ v[NR] = $1 } END { if (!NR) { print "nan"; exit }
    i = int(p / 100 * (NR - 1) + 0.5) + 1; print v[i] }'
}

# bench_keys_report PATHS: for each video path, the key's milliseconds idle
# and playing from $work/keys.PATH.MODE (one a line) with the loads from
# $work/load.PATH.MODE, and the ratios playing / idle.
bench_keys_report() {
  local path mode f
  for path in $1; do
    for mode in idle play; do
      f="$work/keys.$path.$mode"
      printf '%-3s %-5s median %7.2f  p90 %7.2f  (n %d, failed %d; load %s)\n' $path $mode \
        "$(bench_pct "$f" 50)" "$(bench_pct "$f" 90)" "$(grep -vc nan "$f")" "$(grep -c nan "$f" || true)" \
        "$(tr '\n' ' ' <"$work/load.$path.$mode")"
    done
    bench_ratio "$path ratio median playing / idle" "$(bench_pct "$work/keys.$path.play" 50)" "$(bench_pct "$work/keys.$path.idle" 50)"
    bench_ratio "$path ratio p90 playing / idle" "$(bench_pct "$work/keys.$path.play" 90)" "$(bench_pct "$work/keys.$path.idle" 90)"
  done
}

# bench_page_url WINDOW: the phones' page address with its room key, read
# off the QR code the program shows on the cover (a screenshot of the
# window, ImageMagick's import and zbarimg); LIRANA_PAGE_URL, when set, is
# taken instead. Nothing when no code could be read within 10 s.
bench_page_url() {
  local w="$1" url=""
  if [ -n "${LIRANA_PAGE_URL:-}" ]; then echo "$LIRANA_PAGE_URL"; return; fi
  for _ in $(seq 20); do
    import -window "$w" "$work/cover.png" 2>/dev/null || true
    url=$(zbarimg -q --raw "$work/cover.png" 2>/dev/null | grep -m1 '^http://' || true)
    [ -n "$url" ] && break
    nap 0.5
  done
  echo "$url"
}
