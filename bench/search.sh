#!/usr/bin/env bash
# One keystroke of search over 100,000 song names until the list is drawn
# again, against `grep -i -F` over a file of the same names, one a line.
#   bench/search.sh [BUILD_DIR] [runs] [reps]   (BUILD_DIR configured with -DLIRANA_BENCH=ON)
# Ours (bench/library/library_bench.cpp, "search") lists the library of
# bench/library.sh (100,000 songs in 2,000 folders, subfolders on) in a
# visible list box on an Xvfb display of its own, then types: "amor" a
# letter at a time (each letter narrows what the one before found), the
# box emptied (every song shown again), and a fresh three-word query, at
# once. Each keystroke is timed inside the process from setSearch to the
# end of the list's next paint (a paint-event filter on its viewport).
# grep is timed from here for the same texts, its output going to a file
# (to /dev/null GNU grep would stop at the first match): one grep per word,
# piped, for the three words (every word anywhere, as our search takes
# them). That includes starting each grep: "grep, empty file" shows what
# the start costs. The sides take turns run by run, REPS keystroke rounds a
# run; the load average is printed at the start and the end of that stretch.
set -euo pipefail
if [ -z "${DISPLAY:-}" ]; then
  exec "$(dirname "$0")/../tests/support/own-display.sh" "$0" "$@"
fi
. "$(dirname "$0")/common.sh"
bench_prepare bench_library "${1:-}"
runs="${2:-7}"
reps="${3:-3}"

lib="$work/canciones"
names="$work/nombres.txt"
python3 "$root/bench/library/make_library.py" "$lib" "$names"
: > "$work/vacío.txt"
# The keystrokes, in order; the last empties the box for the next round.
texts=(a am amo amor "" "noche sol 017" "")
labels=(a am amo amor "(box emptied)" "noche sol 017")
grep_lc=${LC_ALL:-${LANG:-C.UTF-8}}

grep_ms() { # text file -> ms, every word of the text grepped in a pipeline
  local s e words
  read -ra words <<<"$1"
  s=${EPOCHREALTIME/./}
  case ${#words[@]} in
    0) LC_ALL=$grep_lc cat "$2" >"$work/found" ;;  # an empty box shows every name
    1) LC_ALL=$grep_lc grep -i -F -- "${words[0]}" "$2" >"$work/found" || true ;;
    *) LC_ALL=$grep_lc grep -i -F -- "${words[0]}" "$2" | LC_ALL=$grep_lc grep -i -F -- "${words[1]}" \
         | LC_ALL=$grep_lc grep -i -F -- "${words[2]}" >"$work/found" || true ;;
  esac
  e=${EPOCHREALTIME/./}
  awk -v d=$(( e - s )) 'BEGIN { printf "%.2f", d / 1000 }'
}

# One untimed turn of each side.
"$build/bench/bench_library" search "$lib" - 1 "${texts[@]}" >/dev/null
grep_ms amor "$names" >/dev/null

# Figures by keystroke: both empty boxes count as one.
slot() { [ -z "${texts[$1]}" ] && echo 4 || echo "$1"; }
declare -A ours=() theirs=() lines=() found=()
load_start=$(bench_load)
for _ in $(seq "$runs"); do
  out=$("$build/bench/bench_library" search "$lib" - "$reps" "${texts[@]}")
  [ "$(awk '/^lines/ {print $2}' <<<"$out")" = 100000 ] || echo "ours listed $(awk '/^lines/ {print $2}' <<<"$out") lines" >&2
  k=0
  while read -r ms count; do
    i=$(slot $(( k % ${#texts[@]} )))
    k=$(( k + 1 ))
    ours[$i]+="$ms "
    lines[$i]=$count
  done < <(awk -F'\t' '$1 == "key" { print $3, $4 }' <<<"$out")
  for _ in $(seq "$reps"); do
    for i in "${!texts[@]}"; do
      theirs[$(slot "$i")]+="$(grep_ms "${texts[$i]}" "$names") "
      found[$(slot "$i")]=$(wc -l <"$work/found")
    done
    theirs[empty]+="$(grep_ms amor "$work/vacío.txt") "
  done
done
load_end=$(bench_load)

echo "== one keystroke over 100,000 names, ms, $runs runs x $reps rounds, the sides in turn; load $load_start -> $load_end"
echo "   (grep with LC_ALL=$grep_lc; for the emptied box grep's side is \`cat\` of every name)"
bench_stats _ "grep, empty file (its start)" ${theirs[empty]}
for i in 0 1 2 3 4 5; do
  echo "-- \"${labels[$i]}\": ours ${lines[$i]} lines, grep ${found[$i]}"
  bench_stats o "ours, setSearch to painted" ${ours[$i]}
  bench_stats g "grep" ${theirs[$i]}
  bench_ratio "ratio ours / grep (medians)" "$o" "$g"
done
bench_stats _ "ours, every keystroke" ${ours[*]}
echo "($(nproc) cores, load now $(bench_load))"
