#!/usr/bin/env bash
# scripts/build.sh [--tests] [--bench] [--release] [--dir=FOLDER] [TARGET...]: configures
# the build folder (build/ unless --dir names another) and builds the
# targets (everything when none are named); the test suite too with
# --tests, the benchmarks' own programs with --bench, optimised as for a
# release with --release (what else the folder's cache holds stays). Quiet
# unless it fails; then what went wrong is shown. A new folder uses Ninja, which builds the libraries side by
# side.
set -euo pipefail
cd "$(dirname "$0")/.."
options=()
dir=build
while [ $# -gt 0 ]; do
  case $1 in
    --tests) options+=(-DKAVRIN_TESTS=ON) ;;
    --bench) options+=(-DKAVRIN_BENCH=ON) ;;
    --release) options+=(-DCMAKE_BUILD_TYPE=Release) ;;
    --dir=*) dir=${1#--dir=} ;;
    *) break ;;
  esac
  shift
done
[ -f "$dir/CMakeCache.txt" ] || options+=(-G Ninja)
targets=()
for target in "$@"; do targets+=(--target "$target"); done
mkdir -p "$dir"
log=$dir/build.log
if ! { cmake -S . -B "$dir" "${options[@]}" &&
       cmake --build "$dir" -j"$(nproc)" "${targets[@]}"; } >"$log" 2>&1; then
  # The progress lines of Ninja and Make say nothing about the failure.
  grep -v -E '^\[ *[0-9]+(%|/[0-9]+)\] ' "$log" || true
  echo "build: failed; what went wrong is above, the whole log in $log" >&2
  exit 1
fi
