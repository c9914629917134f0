#!/usr/bin/env bash
# Reading a song library of 100,000 songs in 2,000 folders (200 artists x
# 10 discs; videos, MP3+G pairs, zips, and a few files that are no songs;
# bench/library/make_library.py) with subfolders on, against
# `find DIR -type f | sort` on the same folder.
#   bench/library.sh [BUILD_DIR] [runs]   (BUILD_DIR configured with -DLIRANA_BENCH=ON)
# Ours (bench/library/library_bench.cpp) is timed inside its process in a
# visible window on an Xvfb display of its own: readLibrary alone, and the
# list box from ApplyFilePath to the end of the paint that shows the new
# list. While the list box reads, a 1 ms timer on the window's thread
# records the longest gap between its ticks (the longest the window stands
# still), also when the same folder is read again (as after a file is
# copied in); an idle window over 1 s shows what the machine adds alone.
# find | sort is timed from here, which adds starting two processes: the line
# "find+sort, empty folder" shows what that start costs. Processor times are
# given too, less touched by the machine's other load: readLibrary's thread,
# and find's and sort's together (they run side by side).
# Each collation is paired with sort in the same locale: the user's (sort
# with LC_ALL=C.UTF-8 when the user's is C) and es_ES (sort with
# es_ES.UTF-8, made in the scratch folder by localedef from the "locales"
# package when the system has none). The sides take turns run by run; the
# load average is printed at the start and the end of that stretch.
set -euo pipefail
if [ -z "${DISPLAY:-}" ]; then
  exec "$(dirname "$0")/../tests/support/own-display.sh" "$0" "$@"
fi
. "$(dirname "$0")/common.sh"
bench_prepare bench_library "${1:-}"
runs="${2:-7}"

lib="$work/canciones"
python3 "$root/bench/library/make_library.py" "$lib" "$work/nombres.txt"
mkdir "$work/empty"

user_sort=${LC_ALL:-${LANG:-C}}
case "$user_sort" in C | POSIX | "") user_sort=C.UTF-8 ;; esac
es_sort=es_ES.UTF-8
if ! locale -a | grep -qix 'es_ES.utf-\?8'; then
  mkdir "$work/locale"
  if localedef -i es_ES -f UTF-8 "$work/locale/es_ES.UTF-8" 2>/dev/null; then
    export LOCPATH="$work/locale"
  else
    es_sort=""
    echo "(no es_ES.UTF-8 for sort, and localedef could not make one: the es_ES pair is left out)"
  fi
fi
locales="user${es_sort:+ es_ES}"

find_sort() { # folder locale -> "ms cpu-ms": the whole pipeline, wall and processor time
  local TIMEFORMAT='%3R %3U %3S' times
  times=$( { time { find "$1" -type f | LC_ALL="$2" sort >/dev/null; }; } 2>&1 )
  awk '{ printf "%.1f %.1f\n", $1 * 1000, ($2 + $3) * 1000 }' <<<"$times"
}
sort_locale() { [ "$1" = user ] && echo "$user_sort" || echo "$es_sort"; }

# One untimed turn of each side: the folders are in the page cache for both.
find_sort "$lib" "$user_sort" >/dev/null
"$build/bench/bench_library" read "$lib" >/dev/null

declare -A t=()
load_start=$(bench_load)
for _ in $(seq "$runs"); do
  for loc in $locales; do
    out=$("$build/bench/bench_library" read "$lib" "${loc/user/-}")
    songs=$(awk '/^songs/ {print $2}' <<<"$out")
    lines=$(awk '/^lines/ {print $2}' <<<"$out")
    [ "$songs" = 100000 ] && [ "$lines" = 100000 ] || echo "run listed $songs songs, $lines lines" >&2
    for m in readlibrary_ms readlibrary_cpu_ms listbox_ms stall_max_ms stall_p99_ms refresh_ms refresh_stall_max_ms \
             refresh_stall_p99_ms idle_max_ms idle_p99_ms; do
      t[${m}_$loc]+="$(awk -v m=$m '$1 == m {print $2}' <<<"$out") "
    done
    if [ -n "${LIRANA_OLD_BENCH:-}" ]; then
      out=$("$LIRANA_OLD_BENCH" read "$lib" "${loc/user/-}")
      for m in readlibrary_ms listbox_ms stall_max_ms; do
        t[old_${m}_$loc]+="$(awk -v m=$m '$1 == m {print $2}' <<<"$out") "
      done
    fi
    read -r ms cpu < <(find_sort "$lib" "$(sort_locale $loc)")
    t[fs_$loc]+="$ms "
    t[fscpu_$loc]+="$cpu "
  done
  read -r ms _ < <(find_sort "$work/empty" "$user_sort")
  t[empty]+="$ms "
done
load_end=$(bench_load)

echo "== 100,000 songs in 2,000 folders ($(find "$lib" -type f | wc -l) files), subfolders on, ms, $runs runs, the sides in turn; load $load_start -> $load_end"
bench_stats _ "find+sort, empty folder" ${t[empty]}
for loc in $locales; do
  name=$loc; [ "$loc" = user ] && name="user(${LANG:-C})"
  sl=$(sort_locale $loc)
  echo "-- collation $name; sort with LC_ALL=$sl"
  bench_stats fs "find | sort" ${t[fs_$loc]}
  bench_stats rl "readLibrary" ${t[readlibrary_ms_$loc]}
  bench_stats lb "list box, ApplyFilePath to the list painted" ${t[listbox_ms_$loc]}
  bench_ratio "ratio readLibrary / find | sort" "$rl" "$fs"
  bench_ratio "ratio list box / find | sort" "$lb" "$fs"
  bench_stats fsc "find | sort, processor time (both)" ${t[fscpu_$loc]}
  bench_stats rlc "readLibrary, processor time" ${t[readlibrary_cpu_ms_$loc]}
  bench_ratio "ratio of processor times" "$rlc" "$fsc"
  bench_stats _ "window stall while listing: longest gap" ${t[stall_max_ms_$loc]}
  bench_stats _ "window stall while listing: p99 gap" ${t[stall_p99_ms_$loc]}
  bench_stats _ "read again (refresh) to replaced" ${t[refresh_ms_$loc]}
  bench_stats _ "window stall reading again: longest gap" ${t[refresh_stall_max_ms_$loc]}
  bench_stats _ "window stall reading again: p99 gap" ${t[refresh_stall_p99_ms_$loc]}
  bench_stats _ "idle window over 1 s: longest gap" ${t[idle_max_ms_$loc]}
  bench_stats _ "idle window over 1 s: p99 gap" ${t[idle_p99_ms_$loc]}
  if [ -n "${LIRANA_OLD_BENCH:-}" ]; then
    bench_stats orl "before ($LIRANA_OLD_BENCH): readLibrary" ${t[old_readlibrary_ms_$loc]}
    bench_stats olb "before: list box to the list painted" ${t[old_listbox_ms_$loc]}
    bench_stats _ "before: window stall while listing: longest gap" ${t[old_stall_max_ms_$loc]}
    bench_ratio "before: ratio readLibrary / find | sort" "$orl" "$fs"
    bench_ratio "before: ratio list box / find | sort" "$olb" "$fs"
  fi
done
echo "($(nproc) cores, load now $(bench_load))"
