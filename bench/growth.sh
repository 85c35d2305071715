#!/usr/bin/env bash
# Benchmark: how the commands that go over every member grow with the
# archive: kavrin-logo list and pkunzip extracting all members, at 2,000,
# 8,000 and 65,535 members (each a copy of one sample logo), and
# kavrin-logo check beside a 1 GiB member over the budget (time and peak
# memory). Not part of the test suite.
#
#   bench/growth.sh [build-folder]     (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
for tool in hyperfine unzip python3; do
  command -v "$tool" >/dev/null || { echo "needs $tool (apt-get install hyperfine unzip python3)"; exit 1; }
done
scripts/build.sh --bench --dir="$build" kavrin-samplegen kavrin-logo pkunzip
bin=$(cd "$build/bin" && pwd)

work=$(mktemp -d "${TMPDIR:-/var/tmp}/kavrin-growth-XXXXXX")
trap 'rm -rf "$work"' EXIT
"$bin/kavrin-samplegen" "$work/drive" >/dev/null
unzip -p "$work/drive/WINDOWS/RLE/RLE.ZIP" BANDS.RLE >"$work/logo.rle"
python3 - "$work" <<'PY'
import sys, zipfile
work = sys.argv[1]
logo = open(f'{work}/logo.rle', 'rb').read()
for count in (2000, 8000, 65535):
    with zipfile.ZipFile(f'{work}/M{count}.ZIP', 'w', zipfile.ZIP_DEFLATED) as z:
        for i in range(count):
            z.writestr(f'S{i:05d}.RLE', logo)
        z.comment = b'S00000.RLE'
with zipfile.ZipFile(f'{work}/HUGE.ZIP', 'w', zipfile.ZIP_DEFLATED) as z:
    z.writestr('BANDS.RLE', logo)
    with z.open(zipfile.ZipInfo('HUGE.RLE', date_time=(2026, 1, 1, 0, 0, 0)), 'w',
                force_zip64=True) as f:
        f.write(logo[:118])
        chunk = bytes(16 << 20)
        for _ in range(64):
            f.write(chunk)
PY
rle="$work/drive/WINDOWS/RLE"
export DOSDRIVE_C="$work/drive"
for count in 2000 8000 65535; do
  cp "$work/M$count.ZIP" "$rle/RLE.ZIP"
  echo "== $count members"
  hyperfine --style basic --warmup 1 --runs 3 -N "$bin/kavrin-logo list" 2>&1 | grep -E 'Time|Range'
  mkdir -p "$work/x"
  cp "$work/M$count.ZIP" "$work/x/M.ZIP"
  (cd "$work/x" && DOSDRIVE_C="$work/x" hyperfine --style basic --runs 3 -N \
     --prepare "find $work/x -name 'S*.RLE' -delete" "$bin/pkunzip M" 2>&1 | grep -E 'Time|Range')
  rm -rf "$work/x"
done
cp "$work/HUGE.ZIP" "$rle/RLE.ZIP"
echo "== check beside a 1 GiB member"
/usr/bin/time -f '%e s, peak %M KB' "$bin/kavrin-logo" check >/dev/null || true
