#!/usr/bin/env bash
# Runs one test executable on an X server of its own with two monitors, as
# a laptop with a television beside it: Xorg's dummy driver with a virtual
# screen that xrandr splits into DUMMY0 (1024 × 768, primary) and DUMMY1
# (1920 × 1080, to its right). The test may turn DUMMY1 off and on again
# with xrandr, as a cable pulled and plugged back, or switch it to
# 1280 × 720. Like own-display.sh: a free display, a private runtime
# folder, everything gone at the end.
set -euo pipefail
work="$(mktemp -d)"
xorg_pid=""
cleanup() {
  if [ -n "$xorg_pid" ]; then
    kill "$xorg_pid" 2>/dev/null || true
    wait "$xorg_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

if [ "$(id -u)" -ne 0 ] && [ ! -u "$(command -v Xorg)" ] && [ ! -x /usr/lib/xorg/Xorg.wrap ]; then
  echo "own-xorg.sh: Xorg with the dummy driver needs root here (or a setuid Xorg wrapper)" >&2
  exit 1
fi

cat >"$work/xorg.conf" <<'EOF'
Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "AutoAddGPU" "false"
  Option "DontVTSwitch" "true"
EndSection
Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 256000
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5.0-1000.0
  VertRefresh 5.0-200.0
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Virtual 3840 2160
  EndSubSection
EndSection
EOF

# -displayfd lets the server pick a free display and tell us which.
Xorg -noreset -nolisten tcp -config "$work/xorg.conf" -logfile "$work/xorg.log" \
  -displayfd 3 3>"$work/display" >/dev/null 2>&1 &
xorg_pid=$!
for _ in $(seq 300); do
  [ -s "$work/display" ] && break
  kill -0 "$xorg_pid" 2>/dev/null || break
  sleep 0.05
done
if [ ! -s "$work/display" ]; then
  echo "own-xorg.sh: Xorg did not start (is this user allowed to run it?); its log:" >&2
  tail -n 30 "$work/xorg.log" >&2 2>/dev/null || true
  exit 1
fi
export DISPLAY=":$(head -n1 "$work/display")"
xrandr --output DUMMY0 --mode 1024x768 --primary
xrandr --addmode DUMMY1 1920x1080
# A second size the television may be switched to.
xrandr --addmode DUMMY1 1280x720
xrandr --output DUMMY1 --mode 1920x1080 --right-of DUMMY0
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime"
unset QT_QPA_PLATFORM
"$@"
