#!/usr/bin/env bash
# The Debian package as a host meets it: built from a clean clone, installed
# with apt-get, started as an ordinary user on this X display, and removed.
# Needs root (apt-get, a user of its own); leaves the machine as it found it,
# also when a check fails: the package removed, the user and the clone gone.
#
#   package_test.sh SOURCE_FOLDER      (run under tests/support/own-display.sh)
set -euo pipefail
source_dir="$1"
skip=77

if [ "$(id -u)" -ne 0 ]; then
  echo "SKIP: installing the package needs root"; exit $skip
fi
if dpkg-query -W -f='${Status}' lirana 2>/dev/null | grep -q 'install ok installed'; then
  echo "SKIP: lirana is installed on this machine; the test would replace it"; exit $skip
fi
[ -n "${DISPLAY:-}" ] || { echo "needs an X display" >&2; exit 1; }

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
ok() { echo "ok: $*"; }

work="$(mktemp -d "${TMPDIR:-/tmp}/lirana-package-test.XXXXXX")"
chmod 755 "$work"
user="liranap$$"
installed=0
program_pid=""
apt=(env DEBIAN_FRONTEND=noninteractive apt-get -y -qq -o DPkg::Lock::Timeout=600)
cleanup() {
  [ -n "$program_pid" ] && kill -KILL "$program_pid" 2>/dev/null || true
  if [ "$installed" -eq 1 ]; then
    "${apt[@]}" purge lirana >/dev/null 2>&1 || echo "cleanup: could not remove lirana" >&2
  fi
  if id "$user" >/dev/null 2>&1; then
    pkill -KILL -u "$user" 2>/dev/null || true
    userdel -r "$user" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# --- the package, from a clean clone --------------------------------------
git clone --quiet --no-hardlinks "$source_dir" "$work/clon"
"$work/clon/scripts/package" "$work" > "$work/package.log" 2>&1 \
  || { tail -60 "$work/package.log"; echo "FAIL: scripts/package" >&2; exit 1; }
debs=("$work"/lirana_*_amd64.deb)
[ -f "${debs[0]}" ] || { echo "FAIL: no lirana_<version>_amd64.deb" >&2; exit 1; }
version="$(sed -n 's/.*kBuildVersion\[\] = "\([0-9.]*\)";.*/\1/p' "$work/clon/src/core/product.h")"
[ "${debs[0]}" = "$work/lirana_${version}_amd64.deb" ] && ok "named after the version $version" \
  || fail "named ${debs[0]##*/}, not after the version $version"
depends="$(dpkg-deb -f "${debs[0]}" Depends)"
echo "$depends" | grep -q 'libmpv2' && echo "$depends" | grep -q 'libqt6widgets6' \
  && ok "Depends from the binary: $depends" || fail "Depends lacks the libraries: $depends"

installed=1
"${apt[@]}" install "${debs[0]}" > "$work/install.log" 2>&1 \
  || { cat "$work/install.log"; echo "FAIL: apt-get install" >&2; exit 1; }
dpkg -L lirana | sort > "$work/owned"

# --- the installed files ----------------------------------------------------
lib=/usr/lib/lirana
for path in /usr/bin/lirana $lib/Lirana $lib/Imagen/portada.jpg $lib/Sonidos/puntos.ogg \
            /usr/share/applications/org.lirana.Lirana.desktop \
            /usr/share/metainfo/org.lirana.Lirana.metainfo.xml \
            /usr/share/icons/hicolor/scalable/apps/lirana.svg \
            /usr/share/icons/hicolor/48x48/apps/lirana.png \
            /usr/share/icons/hicolor/128x128/apps/lirana.png \
            /usr/share/icons/hicolor/256x256/apps/lirana.png \
            /usr/share/man/es/man6/lirana.6.gz /usr/share/doc/lirana/copyright; do
  [ -e "$path" ] || fail "not installed: $path"
done
[ "$(command -v lirana)" = /usr/bin/lirana ] || fail "no lirana command on the PATH"
writable="$(find $lib \( -perm -o+w -o -perm -g+w -o ! -user root \) -print)"
[ -z "$writable" ] && ok "$lib is read-only for users" || fail "writable by others: $writable"
for size in 48 128 256; do
  got="$(identify -format '%wx%h' /usr/share/icons/hicolor/${size}x${size}/apps/lirana.png)"
  [ "$got" = "${size}x${size}" ] || fail "the ${size} px icon is $got"
done
desktop-file-validate /usr/share/applications/org.lirana.Lirana.desktop \
  && ok "desktop-file-validate" || fail "desktop-file-validate"
appstreamcli validate --no-net /usr/share/metainfo/org.lirana.Lirana.metainfo.xml \
  && ok "appstreamcli validate" || fail "appstreamcli validate"

# Every file of the program folder, to compare after the user has used it.
snapshot() { find $lib -printf '%p %y %m %s\n' | sort; find $lib -type f -exec sha256sum {} + | sort; }
snapshot > "$work/lib.before"

# --- a user of the test's own runs it -----------------------------------------
useradd --create-home --shell /bin/sh "$user"
home="$(getent passwd "$user" | cut -d: -f6)"
own="$home/.local/share/Lirana"
ffmpeg -v error -f lavfi -i "testsrc=size=320x240:rate=25:duration=2" \
  -f lavfi -i "sine=frequency=440:duration=2" -c:v libx264 -pix_fmt yuv420p -c:a aac \
  "$work/Tema de prueba.mp4"
chmod 644 "$work/Tema de prueba.mp4"

window() { xdotool search --all --onlyvisible --pid "$program_pid" --name '^Fandel$' 2>/dev/null | head -n1; }
shown() { [ -n "$(window)" ]; }
# Waits up to $1 tenths of a second for the command after it to succeed.
within() { local n="$1"; shift; for _ in $(seq "$n"); do "$@" && return 0; sleep 0.1; done; return 1; }
# A runtime folder of the user's own in the test's folder: the lock and the
# zip scratch folder go there, and go with it.
runtime="$work/runtime"
install -d -m 700 -o "$user" "$runtime"
start() {
  uid="$(id -u "$user")"
  setpriv --reuid="$uid" --regid="$(id -g "$user")" --init-groups \
    env -i -C "$home" HOME="$home" USER="$user" LOGNAME="$user" PATH=/usr/bin:/bin \
    DISPLAY="$DISPLAY" XDG_RUNTIME_DIR="$runtime" LIRANA_AUDIO_OUTPUT=null LIRANA_BENCH_LOG="$home/marcas.log" \
    lirana > "$work/program.log" 2>&1 &
  program_pid=$!
  within 300 shown || { cat "$work/program.log"; fail "no window"; return 1; }
  xdotool windowfocus --sync "$(window)"
}
key() { xdotool windowfocus --sync "$(window)" && xdotool key "$1"; }
# Ended, or a zombie waiting for its exit status to be read.
ended() { local state; state="$(ps -o stat= -p "$program_pid" 2>/dev/null)"; [ -z "$state" ] || [ "${state:0:1}" = Z ]; }
stop() {
  kill -TERM "$program_pid"
  within 200 ended || fail "did not end on SIGTERM"
  wait "$program_pid" 2>/dev/null || true
  program_pid=""
}
level() { [ "$(cat "$own/Config/Nivel.txt" 2>/dev/null)" = "$1" ]; }

start && ok "the window shows"
[ -d "$own/LMUSIC" ] && [ -d "$own/Config" ] && ok "made $own/LMUSIC and Config" \
  || fail "no LMUSIC/ and Config/ in $own"
[ "$(stat -c %U "$own")" = "$user" ] || fail "$own belongs to $(stat -c %U "$own")"
install -o "$user" -m 644 "$work/Tema de prueba.mp4" "$own/LMUSIC/"
key comma
within 100 level 95 && ok "the volume saved in Config/Nivel.txt" || fail "Nivel.txt: $(cat "$own/Config/Nivel.txt" 2>&1)"
# The list follows the folder: "s" plays the song once it is listed.
played() { key s >/dev/null 2>&1; within 20 grep -q '^frame ' "$home/marcas.log"; }
within 10 played && ok "the song copied there plays" || fail "the song did not play"
stop
start
key comma
within 100 level 90 && ok "the saved volume read back at the second start" \
  || fail "not read back: Nivel.txt $(cat "$own/Config/Nivel.txt" 2>&1)"
stop

snapshot > "$work/lib.after"
diff "$work/lib.before" "$work/lib.after" && ok "nothing under $lib changed" \
  || fail "the program changed its installed folder"

# --- removal -----------------------------------------------------------------
"${apt[@]}" remove lirana > "$work/remove.log" 2>&1 || { cat "$work/remove.log"; fail "apt-get remove"; }
installed=0
left=""
while IFS= read -r path; do
  [ "$path" = /. ] && continue
  [ -e "$path" ] || [ -L "$path" ] || continue
  # Folders shared with other packages (/usr/share/applications) stay.
  [ -d "$path" ] && dpkg-query -S "$path" >/dev/null 2>&1 && continue
  left+="$path "
done < "$work/owned"
[ -z "$left" ] && ok "apt-get remove left nothing of the package" || fail "left behind: $left"
[ -f "$own/Config/Nivel.txt" ] && [ -f "$own/LMUSIC/Tema de prueba.mp4" ] \
  && ok "the user's folder kept" || fail "the user's folder was touched"

[ "$failures" -eq 0 ] || { echo "$failures failed" >&2; exit 1; }
echo "all passed"
