#!/usr/bin/env bash
# Start-up with a big song folder: exec to the cover's first paint (the
# program's own LIRANA_BENCH_LOG mark) and resident memory 3 s later, with
# 100,000 songs in LMUSIC against 5, the two program folders taking turns
# run by run. The load average is printed at the start and the end.
#   bench/playlist_startup.sh [BUILD_DIR] [runs] [songs]
#                                        (BUILD_DIR configured with -DLIRANA_BENCH=ON)
set -euo pipefail
# A display of its own when none is given.
if [ -z "${DISPLAY:-}" ]; then
  exec "$(dirname "$0")/../tests/support/own-display.sh" "$0" "$@"
fi
. "$(dirname "$0")/common.sh"
bench_prepare Lirana "${1:-}"
runs="${2:-7}"
songs="${3:-100000}"
marker=$(bench_sample_marker)

program_with() { # folder songs: a program folder whose LMUSIC holds that many empty songs
  cp -r "$build/Lirana" "$1"
  rm -rf "$1/LMUSIC" && mkdir "$1/LMUSIC"
  # The sample marker present: the start-up download offer stays away.
  : > "$1/LMUSIC/$marker"
  (cd "$1/LMUSIC" && python3 - "$2" <<'PY'
import sys
for i in range(int(sys.argv[1])):
    open(f"Tema {i * 7919 % 1000003:07d} - Artista {i % 97}.mp4", "w").close()
PY
  )
}
program_with "$work/few" 5
program_with "$work/many" "$songs"

declare -A ms mib
load_start=$(bench_load)
for _ in $(seq "$runs"); do
  for who in few many; do
    r=$(bench_first_paint "$work/marks" "$work/$who/Lirana")
    ms[$who]+="${r% *} "; mib[$who]+="${r#* } "
  done
done
load_end=$(bench_load)
echo "== exec to the cover's first paint, ms ($runs runs each, in turn); load $load_start -> $load_end"
bench_stats t_few "5 songs" ${ms[few]}
bench_stats t_many "$songs songs" ${ms[many]}
echo "== resident memory 3 s after the first paint, MiB"
bench_stats m_few "5 songs" ${mib[few]}
bench_stats m_many "$songs songs" ${mib[many]}
bench_ratio "ratio start-up $songs songs / 5 songs" "$t_many" "$t_few"
bench_ratio "ratio memory $songs songs / 5 songs" "$m_many" "$m_few"
