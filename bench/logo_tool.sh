#!/usr/bin/env bash
# Benchmark: kavrin-logo's reading commands on an RLE.ZIP of 200 logos of
# about 47 KB (list and check read and decode every member). Not part of
# the test suite.
#
#   bench/logo_tool.sh [build-folder]     (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
for tool in hyperfine zip convert; do
  command -v "$tool" >/dev/null || { echo "needs $tool (apt-get install hyperfine zip imagemagick)"; exit 1; }
done
scripts/build.sh --bench --dir="$build" kavrin-samplegen kavrin-logo
bin=$(cd "$build/bin" && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bin/kavrin-samplegen" "$work/drive" >/dev/null
cd "$work/drive"
convert -seed 7 -size 800x600 plasma: "$work/photo.jpg"
# One photograph made into a logo near the budget, under 200 names.
"$bin/kavrin-logo" make "$work/photo.jpg" -o "$work/PHOTO.RLE" --plain
mkdir "$work/pictures"
for i in $(seq -w 1 200); do cp "$work/PHOTO.RLE" "$work/pictures/P$i.RLE"; done
rm WINDOWS/RLE/RLE.ZIP
(cd "$work/pictures" && zip -q -X "$work/drive/WINDOWS/RLE/RLE.ZIP" ./*.RLE)

hyperfine --warmup 2 --runs 20 \
  "$bin/kavrin-logo list" \
  "$bin/kavrin-logo check" \
  "$bin/kavrin-logo next P150.RLE" \
  "$bin/kavrin-logo show P150.RLE --png $work/p.png"
