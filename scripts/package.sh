#!/usr/bin/env bash
# scripts/package.sh [--build-dir DIR] [--out DIR]: makes the Debian package
# of the programs, their man pages and the documentation, as
# OUT/kavrin_VERSION_ARCH.deb (OUT is build/ unless given), and prints its
# path. Without --build-dir it builds build/ first; with it, it packs that
# build as it is. Needs debhelper (scripts/deps.sh --package installs it).
# The checkout is only read; the work is done in OUT/package.
set -euo pipefail
source=$(cd "$(dirname "$0")/.." && pwd)
build=""
out="$source/build"
while [ $# -gt 0 ]; do
  case "$1" in
    --build-dir) build=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    *) echo "usage: scripts/package.sh [--build-dir DIR] [--out DIR]" >&2; exit 2 ;;
  esac
done
if [ -z "$build" ]; then
  "$source/scripts/build.sh"
  build="$source/build"
fi
build=$(cd "$build" && pwd)
mkdir -p "$out"
out=$(cd "$out" && pwd)

# dpkg-buildpackage works in a copy of what the package takes from the
# checkout and leaves what it makes beside that copy.
stage="$out/package"
rm -rf "$stage"
mkdir -p "$stage/kavrin"
cp -R "$source/debian" "$source/README.md" "$source/docs" "$stage/kavrin/"
if ! (cd "$stage/kavrin" && KAVRIN_BUILD_DIR="$build" dpkg-buildpackage -b -uc -us -d) \
    >"$stage/build.log" 2>&1; then
  cat "$stage/build.log"
  echo "package: dpkg-buildpackage failed; its log is $stage/build.log" >&2
  exit 1
fi
deb=$(cd "$stage" && ls kavrin_*.deb)
mv "$stage/$deb" "$out/$deb"
rm -rf "$stage/kavrin"
echo "$out/$deb"
