#!/usr/bin/env bash
# What kavrin-logo make's default chooses on each of the logo benchmark's
# pictures and on pictures of each kind (bench/logo_quality/kinds.py: flat
# colour, gradients and textures, both in one), against --plain and
# --dither: PSNR / SSIM / blurred PSNR of each, from make's own report
# (--fit=cover). Prints a Markdown table; not part of the test suite.
#
#   bench/logo_quality/default.sh [build-folder]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
scripts/build.sh --bench --dir="$build" kavrin-logo
logo=$(cd "$build/bin" && pwd)/kavrin-logo
list=$(bench/logo_quality/pictures.sh "$build")
mapfile -t pictures <<<"$list"
kinds="$build/logo-quality/kinds"
mkdir -p "$kinds"
[ -f "$kinds/logo-small.png" ] || /usr/bin/python3 bench/logo_quality/kinds.py "$kinds"
pictures+=("$kinds"/{logo,logo-large,logo-small,pixel-art,screenshot,sky,texture,mixed,noise}.png)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# "PSNR 30.12 dB, SSIM 0.9123, blurred PSNR 40.1 dB; dithered 59% of it"
# -> "30.12 / .9123 / 40.1", and how much was dithered.
figures() {
  sed -E 's/.*PSNR ([0-9.inf]+) dB, SSIM ([0-9.]+)(, blurred PSNR ([0-9.inf]+) dB)?(; dithered ([0-9]+)% of it)?.*/\1 \/ \2 \/ \4|\6/'
}
echo "Machine: $(nproc) cores, load $(cut -d' ' -f1 /proc/loadavg)"
echo
echo "| picture | default: what it dithered | default | --plain | --dither |"
echo "|---|---|---|---|---|"
for picture in "${pictures[@]}"; do
  row=()
  for mode in "" --plain --dither; do
    row+=("$("$logo" make --force --fit=cover $mode "$picture" -o "$work/x.rle" | figures)")
  done
  default=${row[0]%|*} share=${row[0]#*|}
  case $default in
    *" / ") what=none ;;
    *) what=${share:-100}% ;;
  esac
  echo "| $(basename "${picture%.*}") | $what | $default | ${row[1]%|*} | ${row[2]%|*} |"
done
