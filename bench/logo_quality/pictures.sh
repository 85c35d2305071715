#!/usr/bin/env bash
# The logo benchmarks' pictures: Debian's gnome-backgrounds wallpapers
# (fetched once with apt-get download) and the synthetic ones, made in
# BUILD/logo-quality. Prints their paths, one a line: first the six
# wallpapers the prototype was measured on and the synthetic pictures.
#
#   bench/logo_quality/pictures.sh BUILD
set -euo pipefail
build=$1
for tool in apt-get dpkg-deb convert /usr/bin/python3; do
  command -v "$tool" >/dev/null || { echo "needs $tool" >&2; exit 1; }
done
/usr/bin/python3 -c "import PIL" 2>/dev/null || { echo "needs python3-pil" >&2; exit 1; }

cache="$build/logo-quality"
mkdir -p "$cache"
cache=$(cd "$cache" && pwd)
if [ ! -d "$cache/gnome" ]; then
  (cd "$cache" && apt-get download gnome-backgrounds >/dev/null 2>&1 &&
     dpkg-deb -x gnome-backgrounds_*.deb deb && mv deb/usr/share/backgrounds/gnome gnome && rm -rf deb)
fi

# The gradient: red across, green down, blue falling along the diagonal.
/usr/bin/python3 - "$cache/gradient.png" <<'PY'
import sys
from PIL import Image
im = Image.new("RGB", (640, 480))
im.putdata([(x * 255 // 639, y * 255 // 479, 255 - (x + y) * 255 // 1118)
            for y in range(480) for x in range(640)])
im.save(sys.argv[1])
PY
text="The quick brown fox jumps over the lazy
dog. 0123456789 ABCDEFGHIJKLMNOPQRSTUVW
Kavrin rotates the start-up logo of
Windows 3.1 each time it runs: RLE.ZIP
holds the pictures, the comment names
the last one, and WIN.COM is rebuilt
from WIN.CNF, VGALOGO.LGO and the new
picture. 47,608 bytes at most, sixteen
colours, 640 by 480 pixels, 4 bits a
pixel, run-length encoded, bottom-up.
abcdefghijklmnopqrstuvwxyz !?#\$&*+-=/
C:\\WINDOWS\\RLE\\RLE.ZIP  C:\\WINDOWS\\WIN.COM
pkzip -a RLE.ZIP *.RLE; kavrin /W=C:\\WIN
Hello, world! Goodbye, world! 3.11 WfW"
font=(-size 160x120 xc:white +antialias -fill black -font DejaVu-Sans-Mono -pointsize 7
      -interline-spacing -1 -annotate +1+7 "$text")
convert "${font[@]}" -scale 400% "$cache/text.png"
convert "${font[@]}" -filter Lanczos -resize 400% "$cache/text-soft.png"

g="$cache/gnome"
pictures=("$g/adwaita-l.webp" "$g/wood-d.webp" "$g/pixels-l.webp" "$g/licorice-l.webp"
          "$g/grid-l.webp" "$g/truchet-d.webp" "$cache/gradient.png" "$cache/text.png"
          "$cache/text-soft.png")
for f in "$g"/*.webp; do
  case " ${pictures[*]} " in *" $f "*) ;; *) pictures+=("$f") ;; esac
done
printf '%s\n' "${pictures[@]}"
