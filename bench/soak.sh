#!/usr/bin/env bash
# Soak: the real program on an Xvfb display of its own with a folder of short
# songs; first a flood of random command keys, then one song after another.
# Reports crashes, moments the window stopped answering, resident memory,
# threads and open descriptors.
#   bench/soak.sh [build/Lirana] [keys] [songs]
# Goal: no crash, no hang, under 100 KB of growth per song, threads and
# descriptors flat.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
program_dir="$(cd "${1:-$root/build/Lirana}" && pwd)"
keys="${2:-2000}"
songs="${3:-30}"
. "$root/scripts/deps.sh"
lirana_install xvfb xauth xdotool ffmpeg libx11-dev build-essential
# An X display and a runtime folder of our own, as every test gets.
if [ -z "${LIRANA_SOAK_DISPLAY:-}" ]; then
  LIRANA_SOAK_DISPLAY=1 exec "$root/tests/support/own-display.sh" "$0" "$program_dir" "$keys" "$songs"
fi

readonly key_set=(s a d r 1 2 3 4 5 6 7 8 9 0 g f z) # not e (exit) nor t (panel)
readonly ping_timeout_ms=5000
readonly key_batch=50

work="$(mktemp -d)"
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

cc -O2 -o "$work/xping" "$root/bench/soak/xping.c" -lX11

# The program folder: the songs elsewhere, chosen through the stored folder
# setting; the sample marker in the media folder keeps the start-up download
# offer away.
cp -r "$program_dir" "$work/prog"
rm -rf "$work/prog/LMUSIC"
mkdir -p "$work/prog/LMUSIC" "$work/prog/Config" "$work/songs"
: >"$work/prog/LMUSIC/02_Corazon_de_Arena.mp4"
printf '%s' "$work/songs" >"$work/prog/Config/Directorio.txt"
echo "making $songs songs..."
for i in $(seq -w 1 "$songs"); do
  ffmpeg -loglevel error -f lavfi -i "testsrc=size=160x120:rate=25:duration=4" \
    -f lavfi -i "sine=frequency=$((200 + 10#$i * 20)):duration=4" \
    -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -shortest \
    "$work/songs/cancion$i.mp4"
done

"$work/prog/Lirana" >"$work/program.log" 2>&1 &
pid=$!
window=""
for _ in $(seq 600); do
  window="$(xdotool search --all --onlyvisible --pid "$pid" --name '^Fandel$' 2>/dev/null | head -n1 || true)"
  [ -n "$window" ] && break
  sleep 0.05
done
[ -n "$window" ] || { echo "the window did not appear" >&2; cat "$work/program.log" >&2; exit 1; }
xdotool windowfocus --sync "$window"
sleep 3

crashed=0
hangs=0
boxes=0
alive() {
  kill -0 "$pid" 2>/dev/null
}
# VmRSS in kB, threads, open descriptors.
sample() {
  local rss threads fds
  rss=$(awk '/^VmRSS/ {print $2}' "/proc/$pid/status")
  threads=$(awk '/^Threads/ {print $2}' "/proc/$pid/status")
  fds=$(ls "/proc/$pid/fd" | wc -l)
  echo "$rss $threads $fds"
}
ping_window() {
  if ! "$work/xping" "$window" "$ping_timeout_ms"; then
    hangs=$((hangs + 1))
    echo "  no answer within ${ping_timeout_ms} ms ($1)"
  fi
}
# A message box (an error report) takes the keys: answer it and go on.
close_boxes() {
  local w
  for w in $(xdotool search --all --onlyvisible --pid "$pid" 2>/dev/null || true); do
    [ "$w" = "$window" ] && continue
    boxes=$((boxes + 1))
    xdotool windowfocus --sync "$w" key Return 2>/dev/null || true
  done
  xdotool windowfocus --sync "$window" 2>/dev/null || true
}

read -r rss_start threads_start fds_start < <(sample)
echo "start: rss ${rss_start} kB, threads ${threads_start}, descriptors ${fds_start}"

echo "typing $keys random command keys..."
sent=0
while [ "$sent" -lt "$keys" ] && alive; do
  args=()
  for _ in $(seq "$key_batch"); do
    [ "$sent" -ge "$keys" ] && break
    args+=(key "${key_set[RANDOM % ${#key_set[@]}]}" sleep "0.0$((20 + RANDOM % 31))")
    sent=$((sent + 1))
  done
  xdotool "${args[@]}" 2>/dev/null || true
  alive || break
  ping_window "after $sent keys"
  close_boxes
done
alive || crashed=1
read -r rss_keys threads_keys fds_keys < <(sample 2>/dev/null || echo "0 0 0")
echo "after the keys: rss ${rss_keys} kB, threads ${threads_keys}, descriptors ${fds_keys}"

echo "playing $songs songs, one every 2 s..."
rss_first=""
for n in $(seq "$songs"); do
  alive || { crashed=1; break; }
  xdotool key s 2>/dev/null || true
  sleep 2
  alive || { crashed=1; break; }
  ping_window "song $n"
  close_boxes
  if [ -z "$rss_first" ]; then
    read -r rss_first threads_first fds_first < <(sample)
    echo "after the first song: rss ${rss_first} kB, threads ${threads_first}, descriptors ${fds_first}"
  fi
done
alive || crashed=1

if [ "$crashed" -eq 1 ]; then
  wait "$pid" && status=0 || status=$?
  pid=""
  echo "CRASH: the program ended (status $status); its output:"
  tail -n 40 "$work/program.log"
  exit 1
fi
read -r rss_end threads_end fds_end < <(sample)
echo "end: rss ${rss_end} kB, threads ${threads_end}, descriptors ${fds_end}"
growth=$(( (rss_end - rss_first) / (songs > 1 ? songs - 1 : 1) ))
echo "growth per song (after the first to the end): ${growth} kB"
echo "windows stopped answering: ${hangs}; message boxes answered: ${boxes}"
verdict=0
[ "$hangs" -eq 0 ] || verdict=1
[ "$growth" -lt 100 ] || verdict=1
[ "$threads_end" -le "$threads_first" ] || verdict=1
[ "$fds_end" -le "$fds_first" ] || verdict=1
[ "$verdict" -eq 0 ] && echo "PASS" || echo "FAIL"
exit "$verdict"
