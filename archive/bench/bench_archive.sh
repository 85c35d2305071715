#!/usr/bin/env bash
# Times pkunzip -v and pkzip -z against Info-ZIP's unzip -v and zip -z on
# two archives: 200 members of about 47 KB, and 10,000 small members.
# Prints each pair and the ratio ours / theirs (below 1.0: ours is faster).
# pkzip -z syncs the new archive to disk before renaming it; zip -z does
# not sync, so the ratio includes that cost.
#
# Usage: archive/bench/bench_archive.sh [BUILD_DIR]   (default: build)
# The archives are made under TMPDIR (default /tmp); on tmpfs (TMPDIR=/dev/shm)
# an fsync costs nothing, which shows what the sync adds on a disk.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
bin="$build/bin"
for tool in hyperfine zip unzip python3; do
  command -v "$tool" >/dev/null || { echo "needs $tool" >&2; exit 1; }
done
[ -x "$bin/pkzip" ] && [ -x "$bin/pkunzip" ] || { echo "build first: $bin/pkzip" >&2; exit 1; }

work="$(mktemp -d "${TMPDIR:-/tmp}/bench-archive-XXXXXX")"
trap 'rm -rf "$work"' EXIT
cd "$work"

# Pictures compress about as RLE pictures do: runs with some noise.
python3 - <<'PY'
import os, random, zipfile
random.seed(4)
def picture(size):
    out = bytearray()
    while len(out) < size:
        out += bytes([random.randrange(256)]) * random.randrange(1, 40)
    return bytes(out[:size])
os.makedirs('big', exist_ok=True)
os.makedirs('many', exist_ok=True)
for i in range(200):
    open('big/P%05d.RLE' % i, 'wb').write(picture(47000 + i))
for i in range(10000):
    open('many/S%05d.RLE' % i, 'wb').write(picture(100 + i % 50))
PY
(cd big && zip -q ../BIG.ZIP ./*.RLE)
(cd many && zip -q ../MANY.ZIP ./*.RLE)
echo "BIG.ZIP: $(stat -c %s BIG.ZIP) bytes, MANY.ZIP: $(stat -c %s MANY.ZIP) bytes"

ratio() {  # json-file: mean of command 0 / mean of command 1
  python3 -c "import json,sys; r=json.load(open(sys.argv[1]))['results']; print('%.2f' % (r[0]['mean']/r[1]['mean']))" "$1"
}

for archive in BIG MANY; do
  hyperfine -N --style none --warmup 5 --export-json "list-$archive.json" \
    -n "pkunzip -v $archive" "$bin/pkunzip -v $archive" \
    -n "unzip -v $archive" "unzip -v $archive.ZIP" >/dev/null
  hyperfine --style none --warmup 5 --export-json "comment-$archive.json" \
    --prepare "cp $archive.ZIP WORK.ZIP" \
    -n "pkzip -z $archive" "echo B.RLE | $bin/pkzip -z WORK" \
    -n "zip -z $archive" "echo B.RLE | zip -q -z WORK.ZIP" >/dev/null
  mean() { python3 -c "import json,sys; r=json.load(open(sys.argv[1]))['results']; print(' / '.join('%.1f ms' % (x['mean']*1000) for x in r))" "$1"; }
  echo "$archive: pkunzip -v / unzip -v: $(mean "list-$archive.json"); pkzip -z / zip -z: $(mean "comment-$archive.json")"
  echo "$archive: pkunzip -v / unzip -v = $(ratio "list-$archive.json")," \
       "pkzip -z / zip -z = $(ratio "comment-$archive.json") (pkzip -z fsyncs, zip -z does not)"
done
