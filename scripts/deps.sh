# Sourced by scripts/run and scripts/test: installs the Debian packages that
# are missing. Needs root or sudo when something is missing.

LIRANA_BUILD_PACKAGES="build-essential cmake pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev qt6-image-formats-plugins
  qt6-httpserver-dev qt6-websockets-dev libqrencode-dev libmpv-dev libavformat-dev libarchive-dev libjpeg-dev libpng-dev zlib1g-dev libtiff-dev
  libgl1-mesa-dri fonts-dejavu-core fonts-wine libssl3 ca-certificates
  qt6-translations-l10n"
# scripts/package: Debian's tools, and rsvg-convert for the icon's sizes.
LIRANA_PACKAGE_PACKAGES="debhelper dpkg-dev fakeroot lintian librsvg2-bin
  desktop-file-utils appstream"
LIRANA_TEST_PACKAGES="googletest libgtest-dev xvfb xauth xdotool x11-utils
  ffmpeg vsftpd python3 python3-pyftpdlib libjpeg-turbo-progs imagemagick mpv
  python3-openssl openssl libx11-6 libxtst-dev libxdamage-dev locales
  chromium chromium-driver python3-selenium zbar-tools
  xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils"

lirana_install() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' \
      || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# lirana_build ROOT BUILD [cmake options] [-- targets]
# Without targets, everything the configuration holds is built.
lirana_build() {
  local root="$1" build="$2"
  shift 2
  local options=() targets=()
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do options+=("$1"); shift; done
  [ "${1:-}" = "--" ] && shift && targets=(--target "$@")
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${options[@]}" >/dev/null
  cmake --build "$build" -j"$(nproc)" "${targets[@]}"
}
