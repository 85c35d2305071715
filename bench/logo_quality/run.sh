#!/usr/bin/env bash
# The logo quality benchmark: Debian's gnome-backgrounds wallpapers (fetched
# with apt-get download) and two synthetic pictures, a colour gradient and a
# bitmap font upscaled four times (black on white; once with a plain and
# once with a Lanczos upscale), each made into a logo by kavrin-logo's
# encoder (plain and dithered) and by the two hand-made baselines. Prints a
# Markdown table; not part of the test suite.
#
#   bench/logo_quality/run.sh [build-folder] [png-folder]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
png_dir=${2:-}
scripts/build.sh --bench --dir="$build" logo_quality
bin=$(cd "$build/bin" && pwd)
list=$(bench/logo_quality/pictures.sh "$build")
mapfile -t pictures <<<"$list"
args=()
[ -n "$png_dir" ] && mkdir -p "$png_dir" && args=(--png "$png_dir")
echo "Machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), load $(cut -d' ' -f1 /proc/loadavg)"
"$bin/logo_quality" --stages "${args[@]}" "${pictures[@]}"
