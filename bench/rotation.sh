#!/usr/bin/env bash
# The host's console on a long night: 300 requests from 100 singers with
# 1,000 songs sung before; each console action (add, hold, release, move,
# remove) timed until the queue's list is redrawn. Goal: under 16 ms.
#   bench/rotation.sh [BUILD_DIR] [runs]   (BUILD_DIR configured with -DLIRANA_BENCH=ON)
set -euo pipefail
. "$(dirname "$0")/common.sh"
bench_prepare bench_rotation "${1:-}"
runs="${2:-3}"
echo "load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"
for (( r = 1; r <= runs; r++ )); do
  echo "run $r"
  QT_QPA_PLATFORM=offscreen "$build/bench/bench_rotation"
done
echo "load average at end: $(cut -d' ' -f1-3 /proc/loadavg)"
