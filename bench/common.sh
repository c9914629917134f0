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
}
