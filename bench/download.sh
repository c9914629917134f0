#!/usr/bin/env bash
# A 200 MB download from a real FTP server (pyftpdlib, sending with sendfile)
# on loopback through FetchFile in the real window (real player, progress
# panel shown), against curl on the same server and file, both in active
# mode; then the same over explicit FTPS (tls=yes against curl --ssl-reqd,
# one certificate made here, trusted by both through a CA file) from vsftpd,
# both in passive mode: curl 7.88 does not finish an active-mode TLS
# download, and gets no TLS data connection from pyftpdlib at all.
#   bench/download.sh [BUILD_DIR] [RUNS]   (BUILD_DIR configured with -DLIRANA_BENCH=ON)
# Needs an X display (runs under xvfb-run when DISPLAY is unset), curl and
# openssl. Runs ours and curl's fetches in turn (ours, curl, ours, curl...),
# each timed over the same stretch, from the connection to the last byte
# (FetchFile's own clock, curl's time_total), and prints every pair with the
# load average, then per case the ratio our time / curl's time: median,
# min-max. Last, the program's peak memory (VmHWM) against a server whose
# greeting never ends.
set -euo pipefail
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi
for tool in curl openssl vsftpd; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: apt-get install $tool"; exit 1; }
done
. "$(dirname "$0")/common.sh"
bench_prepare bench_download "${1:-}"
runs="${2:-5}"
size_mb=200
servers=()
trap 'for p in "${servers[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"' EXIT

name="07_Amor_Bajo_la_Lluvia.mp4"
mkdir -p "$work/ftp/lpremium" "$work/curl"
head -c $((size_mb * 1024 * 1024)) /dev/urandom > "$work/ftp/lpremium/$name"
bytes=$((size_mb * 1024 * 1024))
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=localhost \
  -addext subjectAltName=DNS:localhost,IP:127.0.0.1 \
  -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null

# start_server VAR [real_ftp.py options]: the port in VAR.
start_server() {
  local var="$1"; shift
  local out="$work/server.$var"
  /usr/bin/python3 "$root/tests/download/real_ftp.py" "$work/ftp" karaoke bench "$@" > "$out" &
  servers+=($!)
  for _ in $(seq 300); do [ -s "$out" ] && break; sleep 0.1; done
  read -r "$var" < "$out"
}

# program_folder DIR PORT [extra setting lines]
program_folder() {
  local dir="$1" port="$2"; shift 2
  mkdir -p "$dir/Config" "$dir/LMUSIC"
  { printf '[servidor]\nhost=127.0.0.1\nport=%s\nuser=%s\npassword=%s\n' "$port" "${user:-karaoke}" "${password:-bench}"
    printf '%s\n' "$@"; } > "$dir/Config/Servidor.ini"
}

ours_once() { # program folder -> ms
  local out
  out=$("$build/bench/bench_download" "$1" "$name" 1 2>"$work/bench.err") \
    || { cat "$work/bench.err" >&2; exit 1; }
  read -r got ms <<< "$out"
  [ "$got" -eq "$bytes" ] || { echo "short download: $got bytes" >&2; exit 1; }
  echo "$ms"
}

curl_once() { # curl arguments -> ms, by curl's own clock (the process start left out, as ours is)
  rm -f "$work/curl/$name"
  local s
  if [ "${curl_mode:-active}" = active ]; then
    s=$(curl -s -w '%{time_total}' --ftp-port - -o "$work/curl/$name" "$@")
  else
    s=$(curl -s -w '%{time_total}' -o "$work/curl/$name" "$@")
  fi
  [ "$(stat -c %s "$work/curl/$name")" -eq "$bytes" ] || { echo "curl: short download" >&2; exit 1; }
  awk -v s="$s" 'BEGIN { printf "%d\n", s * 1000 }'
}

load() { cut -d' ' -f1-3 /proc/loadavg; }

# compare LABEL PROGRAM_FOLDER CURL_ARGS...: interleaved runs and the figure.
compare() {
  local label="$1" folder="$2"; shift 2
  local ours=() theirs=() ratios=()
  echo "$label"
  for i in $(seq "$runs"); do
    ours+=("$(ours_once "$folder")")
    echo "  run $i FetchFile ${ours[-1]} ms   load $(load)"
    theirs+=("$(curl_once "$@")")
    echo "  run $i curl      ${theirs[-1]} ms   load $(load)"
    ratios+=("$(awk -v o="${ours[-1]}" -v t="${theirs[-1]}" 'BEGIN { printf "%.3f", o / t }')")
  done
  printf '%s\n' "${ratios[@]}" | sort -n | awk -v mb="$size_mb" '
    { r[NR] = $1 } END {
      printf "  our time / curl time: median %.2f, min-max %.2f-%.2f", r[int((NR + 1) / 2)], r[1], r[NR] }'
  echo "   load $(load)"
}

start_server plain_port
program_folder "$work/plain" "$plain_port"
compare "plain FTP, active mode, $size_mb MB" "$work/plain" \
  "ftp://karaoke:bench@127.0.0.1:$plain_port/lpremium/$name"

# vsftpd serving the same file to its anonymous account (the system user
# "ftp", shut into the folder), TLS demanded on both connections. Needs root.
mkdir -p "$work/vsftp/lpremium"
ln "$work/ftp/lpremium/$name" "$work/vsftp/lpremium/$name"
chmod 555 "$work/vsftp"
chmod 711 "$work" # vsftpd reads as its unprivileged user
mkdir -m 755 "$work/empty"
tls_port=$(/usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
cat > "$work/vsftpd.conf" <<EOF
listen=YES
listen_address=127.0.0.1
listen_port=$tls_port
background=NO
secure_chroot_dir=$work/empty
seccomp_sandbox=NO
anonymous_enable=YES
anon_root=$work/vsftp
no_anon_password=YES
local_enable=NO
write_enable=NO
xferlog_enable=NO
pasv_enable=YES
connect_from_port_20=NO
ssl_enable=YES
allow_anon_ssl=YES
force_anon_logins_ssl=YES
force_anon_data_ssl=YES
require_ssl_reuse=YES
ssl_ciphers=HIGH
rsa_cert_file=$work/cert.pem
rsa_private_key_file=$work/key.pem
EOF
vsftpd "$work/vsftpd.conf" &
servers+=($!)
sleep 1
user=anonymous password=x program_folder "$work/tls" "$tls_port" "tls=yes" "passive=yes" "cafile=$work/cert.pem"
curl_mode=passive compare "FTPS (tls=yes / curl --ssl-reqd), passive mode, vsftpd, $size_mb MB" "$work/tls" \
  --ssl-reqd --cacert "$work/cert.pem" "ftp://anonymous:x@127.0.0.1:$tls_port/lpremium/$name"

# A greeting of endless "220-" lines of 4000 bytes: the fetch fails, and the
# memory stays where a plain download leaves it.
coproc ENDLESS { exec /usr/bin/python3 "$root/tests/download/scripted_ftp.py" '{"endless_greeting": true}'; }
servers+=($ENDLESS_PID)
read -r endless_port <&"${ENDLESS[0]}"
program_folder "$work/endless" "$endless_port"
if "$build/bench/bench_download" "$work/endless" "$name" 1 >/dev/null 2>"$work/endless.err"; then
  echo "the endless greeting did not fail the fetch"; exit 1
fi
"$build/bench/bench_download" "$work/plain" "$name" 1 >/dev/null 2>"$work/plain.err"
echo "peak memory VmHWM: endless multi-line greeting $(awk '/^VmHWM/ {print $2}' "$work/endless.err") kB," \
     "a $size_mb MB download $(awk '/^VmHWM/ {print $2}' "$work/plain.err") kB   load $(load)"
