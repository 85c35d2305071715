#!/usr/bin/env bash
# A rotation with drive C: in a disk image (DOSDRIVE_C=IMAGE) against the
# same rotation on a folder and against the README's manual mtools route
# (bench/manual_image_rotation.sh), that route also followed by a sync of
# the image (what the image route does for its own safety), for RLE.ZIP of
# 1 MiB, 8.6 MB and 100 MiB, in one hyperfine run each. Images (FAT32)
# and folders on a disk (not tmpfs), every timed run after a sync. Prints
# the table of medians, then the processor time of each (perf stat -e
# task-clock, the command and all it starts: steadier than the wall clock
# on a shared machine) and the load average before and after. Not a test.
#
#   bench/image_bench.sh [--runs=N]     (default 20 timed runs per command)
# The programs come from build/bin (scripts/build.sh); scratch files go to
# TMPDIR (default /var/tmp).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=20
for arg in "$@"; do
  case $arg in
    --runs=*) runs=${arg#--runs=} ;;
    *) sed -n '2,12p' "$0"; exit 2 ;;
  esac
done
for tool in hyperfine python3 mcopy /sbin/mkfs.fat; do
  command -v "$tool" >/dev/null || { echo "needs $tool (apt-get install hyperfine python3 mtools dosfstools)"; exit 1; }
done
"$root/scripts/build.sh" kavrin kvcmd
kavrin="$root/build/bin/kavrin"
manual="$root/bench/manual_image_rotation.sh"
export MTOOLS_SKIP_CHECK=1

work=$(mktemp -d "${TMPDIR:-/var/tmp}/kavrin-image-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
echo "making the archives in $work"
python3 "$root/bench/make_archives.py" "$work" >/dev/null
sizes="1MiB 8.6MB 100MiB"
for size in $sizes; do
  r="$work/rot-$size"
  zip_bytes=$(stat -c %s "$r/ours/WINDOWS/RLE/RLE.ZIP")
  # Room for the archive twice (old and new side by side) and some more.
  for side in image manual; do
    img="$work/$side-$size.img"
    /sbin/mkfs.fat -F 32 -C "$img" $(( (zip_bytes * 3 / 1024) + 40000 )) >/dev/null
    (cd "$r/ours" && mcopy -i "$img" -s -m WINDOWS ::/)
  done
  sync
  uptime | sed 's/.*load/load/' > "$work/$size.load"
  (unset COMSPEC &&
   hyperfine --style none --warmup 3 --min-runs "$runs" --export-json "$work/$size.json" \
     --prepare sync -N \
     -n folder "env DOSDRIVE_C=$r/ours $kavrin {*}" \
     -n image "env DOSDRIVE_C=$work/image-$size.img $kavrin {*}" \
     -n manual "$manual $work/manual-$size.img $kavrin $work/manual-folder" \
     -n manual-synced "sh -c '$manual $work/manual-$size.img $kavrin $work/manual-folder && sync $work/manual-$size.img'" \
     >/dev/null 2>&1)
  uptime | sed 's/.*load/load/' >> "$work/$size.load"
  # Processor time, where perf can count it.
  if command -v perf >/dev/null && perf stat -e task-clock true >/dev/null 2>&1; then
    (unset COMSPEC
     cpu() { perf stat -x, -e task-clock -r "$runs" "$@" 2>&1 >/dev/null | awk -F, '/task-clock/ {print $1}'; }
     { cpu env "DOSDRIVE_C=$r/ours" "$kavrin" '{*}'
       cpu env "DOSDRIVE_C=$work/image-$size.img" "$kavrin" '{*}'
       cpu "$manual" "$work/manual-$size.img" "$kavrin" "$work/manual-folder"
       cpu sh -c "$manual $work/manual-$size.img $kavrin $work/manual-folder && sync $work/manual-$size.img"
     } > "$work/$size.cpu")
  fi
  echo "  $size: $zip_bytes bytes"
done

machine="$(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(df -T "$work" | awk 'NR==2 {print $2}') at $work"
python3 - "$work" "$machine" $sizes <<'PY'
import json, sys
work, machine, sizes = sys.argv[1], sys.argv[2], sys.argv[3:]
print()
print(f'Machine: {machine}. Medians ± standard deviation of one rotation.')
print()
print('| RLE.ZIP | folder | image | manual mtools route | manual route, then `sync IMAGE` | image / folder | image / manual | image / manual, synced |')
print('|---|---:|---:|---:|---:|---:|---:|---:|')
for size in sizes:
    r = {x['command']: x for x in json.load(open(f'{work}/{size}.json'))['results']}
    ms = lambda x: '%.1f ± %.1f ms' % (x['median'] * 1000, x['stddev'] * 1000)
    f, i, m, s = r['folder'], r['image'], r['manual'], r['manual-synced']
    print(f"| {size} | {ms(f)} | {ms(i)} | {ms(m)} | {ms(s)} | {i['median'] / f['median']:.2f} | "
          f"{i['median'] / m['median']:.2f} | {i['median'] / s['median']:.2f} |")
import os
if all(os.path.exists(f'{work}/{size}.cpu') for size in sizes):
    print()
    print('Processor time of one rotation (perf stat -e task-clock, means):')
    print()
    print('| RLE.ZIP | folder | image | manual mtools route | manual route, then `sync IMAGE` | image / manual | image / manual, synced |')
    print('|---|---:|---:|---:|---:|---:|---:|')
    for size in sizes:
        f, i, m, s = [float(x) for x in open(f'{work}/{size}.cpu').read().split()]
        print(f'| {size} | {f:.1f} ms | {i:.1f} ms | {m:.1f} ms | {s:.1f} ms | {i / m:.2f} | {i / s:.2f} |')
print()
for size in sizes:
    before, after = open(f'{work}/{size}.load').read().splitlines()
    print(f'{size}: {before} before, {after} after')
PY
