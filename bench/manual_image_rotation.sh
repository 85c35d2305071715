#!/bin/sh
# One rotation inside a disk image the way the README's mtools route does
# it by hand: copy the Windows folder out, rotate it with kavrin, copy what
# changed back. The image benchmark's peer.
#
#   bench/manual_image_rotation.sh IMAGE KAVRIN SCRATCH-FOLDER
set -e
img=$1 kavrin=$2 dir=$3
rm -rf "$dir" && mkdir -p "$dir" && cd "$dir"
mcopy -i "$img" -s -n ::/WINDOWS .
unset COMSPEC
DOSDRIVE_C=$PWD "$kavrin" '{*}'
mcopy -i "$img" -o WINDOWS/WIN.COM WINDOWS/WINCOM.SAV ::/WINDOWS/
mcopy -i "$img" -o WINDOWS/RLE/RLE.ZIP ::/WINDOWS/RLE/
