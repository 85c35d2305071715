#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when missing.
# scripts/deps.sh --build: only what building the programs needs;
# --package: that and what scripts/package.sh needs.
set -euo pipefail
build=(g++ cmake make ninja-build lld pkg-config libzip-dev zlib1g-dev libdeflate-dev libbz2-dev libasound2-dev nasm)
# Making logos: loading and resizing pictures, choosing palettes, PNG files.
build+=(libvips-dev libimagequant-dev libpng-dev)
# Previews in the terminal.
build+=(libchafa-dev)
# Making the Debian package.
package=(debhelper)
# The tests' peers: GoogleTest, Info-ZIP, Pillow and ImageMagick to read the
# pictures, tmux for a terminal, DOSBox to run WIN.COM, mtools, dosfstools
# and fdisk (sfdisk) for disk images; lintian and man-db to check the
# Debian package and read its man pages.
tests=(libgtest-dev libgmock-dev python3-pil imagemagick zip unzip python3 tmux
       dosbox mtools dosfstools fdisk lintian man-db)
packages=("${build[@]}")
case "${1:-}" in
  --build) ;;
  --package) packages+=("${package[@]}") ;;
  *) packages+=("${package[@]}" "${tests[@]}") ;;
esac
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
