#!/usr/bin/env bash
# The benchmark: a full rotation and each archive tool against what a Linux
# user would run instead (bench/peer_rotation.sh; Info-ZIP's zip -z, unzip
# NAME, unzip -v), side by side in one hyperfine run each, on a disk (not
# tmpfs, so that every fsync of ours counts). Prints the table of medians,
# spread and ratios (ours / peer: below 1.0 ours is faster; a rotation of
# the small archives in five rounds, the median round and the range). Not a test.
#
#   bench/bench.sh [--large] [--runs=N]
#     --large   also the 1 GiB archive (about 2 GiB of scratch space)
#     --runs=N  at least N timed runs per command (default 20)
# Scratch files go to TMPDIR (default /var/tmp); the Release build to
# build-release/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
large=""
runs=20
for arg in "$@"; do
  case $arg in
    --large) large=--large ;;
    --runs=*) runs=${arg#--runs=} ;;
    *) sed -n '2,13p' "$0"; exit 2 ;;
  esac
done
for tool in hyperfine zip unzip python3 /usr/bin/time cmake; do
  command -v "$tool" >/dev/null || { echo "needs $tool (apt-get install hyperfine zip unzip python3 time cmake)"; exit 1; }
done

build="$root/build-release"
# The log is shown only when the build fails: GCC 12 floods a Release build
# with -Wrestrict false positives.
mkdir -p "$build"
if ! { cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKAVRIN_TESTS=OFF -DKAVRIN_BENCH=ON &&
       cmake --build "$build" -j8; } >"$build/build.log" 2>&1; then
  cat "$build/build.log"
  echo "the Release build failed (log: $build/build.log)"
  exit 1
fi
bin="$build/bin"
peer="$root/bench/peer_rotation.sh"

work=$(mktemp -d "${TMPDIR:-/var/tmp}/kavrin-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
echo "making the archives in $work"
python3 "$root/bench/make_archives.py" "$work" $large
# Both sides' programs are read from the disk by their first start (in the
# warm-up), as after a reboot, rather than left as the linker wrote ours.
programs=("$bin/kavrin" "$bin/kvcmd")
for tool in sh unzip zip awk sed cat rm cp; do programs+=("$(readlink -f "$(command -v "$tool")")"); done
python3 "$root/bench/from_disk.py" "${programs[@]}"
# Every timed run starts with nothing waiting to be written (the --prepare
# sync of each row): the peer syncs nothing, so the writeback of its copies
# of large archives would otherwise fall into the runs after them, ours
# and its own.
sync

compare() {  # compare NAME OURS PEER [hyperfine options]: one side-by-side run
  local name=$1 ours=$2 theirs=$3
  shift 3
  hyperfine --style none --warmup 3 --min-runs "$runs" --export-json "$work/$name.json" "$@" \
    -n ours "$ours" -n peer "$theirs" >/dev/null 2>&1
  echo "  $name"
}
# The same in folder DIR with no shell between: for commands of a few ms,
# where hyperfine cannot take the shell's own start out precisely enough.
# DOSDRIVE_C is taken out here rather than by an env in front of ours,
# which would add a program start the peer does not pay.
compare_in() {  # compare_in DIR NAME OURS PEER [hyperfine options]
  local dir=$1
  shift
  (unset DOSDRIVE_C && cd "$dir" && compare "$@" -N)
}

# For the peak memory: shell built-ins only, so that no program but kavrin
# is measured on our side.
kavrin_in() { echo "cd '$1' && unset COMSPEC && DOSDRIVE_C='$1' '$bin/kavrin' '{*}'"; }

sizes="1MiB 8.6MB 100MiB${large:+ 1GiB}"
for size in $sizes; do
  # In the drive folder with no shell between, as compare_in: the shell's
  # start, which hyperfine takes out only roughly, is not timed either side.
  r="$work/rot-$size"
  # In five rounds, each side by side: the table shows the round whose
  # ratio is the median, and the range of the five. kavrin keeps a run on
  # the processor it starts on, so one round measures one processor, and
  # on a shared host some processors run the same work 20% slower than
  # others for minutes at a time; the peer's programs spread over all.
  # The large archives in one round: the disk is still busy after the
  # peer's copies of them have been synced, which would fall on our next.
  count=5
  case $size in 100MiB|1GiB) count=1 ;; esac
  for round in $(seq "$count"); do
    (unset COMSPEC && export DOSDRIVE_C="$r/ours" && cd "$r/ours" &&
       compare "rotation-$size.$round" "$bin/kavrin {*}" "$peer $r/peer" -N --prepare sync)
  done
  z="$work/zip-$size"
  # Each timed run changes the comment: the one prepared before it differs.
  compare "comment-$size" "cd '$z/ours' && echo NEW.RLE | '$bin/pkzip' -z RLE" \
    "cd '$z/peer' && echo NEW.RLE | zip -q -z RLE.ZIP" \
    --prepare "cd '$z/ours' && echo OLD.RLE | '$bin/pkzip' -z RLE && cd '$z/peer' && echo OLD.RLE | '$bin/pkzip' -z RLE && sync"
done
for count in 20 200 2000 10000; do
  m="$work/many-$count"
  name=$(printf 'S%05d.RLE' $((count / 2)))
  # The picture is removed before each run, as in a rotation, where a file
  # of its name in the current directory stops the run. Replacing one is
  # timed on its own: on ext4 the rename over it starts the writeback of
  # the new file (auto_da_alloc), which unzip, deleting first, avoids.
  compare_in "$m" "extract-$count" "$bin/pkunzip M$count $name" "unzip -o -q M$count.ZIP $name" \
    --prepare "sh -c 'rm -f $name && sync'"
  compare_in "$m" "list-$count" "$bin/pkunzip -v M$count" "unzip -v M$count.ZIP" --prepare sync
done
# What a rotation meets beside its work, all of one kind side by side in
# one hyperfine run: more members, more files in the current folder and
# WINDOWS. Each command runs kavrin in its own drive with no shell between.
scale() {  # scale NAME DRIVE...: one run over the drives
  local name=$1
  shift
  local commands=()
  for drive in "$@"; do
    commands+=(-n "$(basename "$drive")" "env -u COMSPEC --chdir=$drive DOSDRIVE_C=$drive $bin/kavrin {*}")
  done
  hyperfine --style none --warmup 3 --min-runs "$runs" --export-json "$work/$name.json" -N \
    --prepare sync "${commands[@]}" >/dev/null 2>&1
  echo "  $name"
}
scale members "$work/rot-members-200" "$work/rot-members-2000" "$work/rot-members-10000"
scale files "$work/rot-files-0" "$work/rot-files-500" "$work/rot-files-5000"
compare_in "$work/many-200" replace-200 "$bin/pkunzip M200 S00100.RLE" \
  "unzip -o -q M200.ZIP S00100.RLE" --prepare sync

peak() {  # peak resident memory (KB) of the largest process a command starts
  /usr/bin/time -f '%M' sh -c "$1" 2>&1 >/dev/null | tail -n 1
}
peak_ours=$(peak "$(kavrin_in "$work/rot-10000/ours")")
peak_peer=$(peak "'$peer' '$work/rot-10000/peer'")

machine="$(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(df -T "$work" | awk 'NR==2 {print $2}') at $work"
python3 - "$work" "$large" "$peak_ours" "$peak_peer" "$machine" <<'PY'
import json, os, sys
work, large, peak_ours, peak_peer, machine = sys.argv[1:]
sizes = ['1MiB', '8.6MB', '100MiB'] + (['1GiB'] if large else [])

def load(name):
    r = json.load(open(f'{work}/{name}.json'))['results']
    return {x['command']: x for x in r}

def ms(x):
    return '%.1f ± %.1f ms' % (x['median'] * 1000, x['stddev'] * 1000)

rows = []
def pair(what, name, goal):
    r = load(name)
    o, p = r['ours'], r['peer']
    ratio = '%.2f' % (o['median'] / p['median']) if p['median'] > 0 else 'n/a'
    rows.append((what, ms(o), ms(p), ratio, goal))
    return o['median']

def rounds(what, name, goal):  # the median round, and the range of all
    found = []
    while os.path.exists(f'{work}/{name}.{len(found) + 1}.json'):
        r = load(f'{name}.{len(found) + 1}')
        found.append((r['ours']['median'] / r['peer']['median'], r))
    found.sort(key=lambda f: f[0])
    ratio, r = found[len(found) // 2]
    spread = '%.2f' % ratio
    if len(found) > 1:
        spread += ' (%.2f–%.2f)' % (found[0][0], found[-1][0])
    rows.append((what, ms(r['ours']), ms(r['peer']), spread, goal))
    return r['ours']['median']

first = None
for size in sizes:
    t = rounds(f'full rotation, {size}' + (' / 20 members' if size == '1MiB' else ' / 200 members'),
             f'rotation-{size}', '≤ 0.25' if size == '8.6MB' else ('≤ 0.1' if size in ('100MiB', '1GiB') else ''))
    first = first if first is not None else t
    last = t
rows.append((f'rotation time, {sizes[-1]} / 1 MiB archive', '', '', '×%.2f' % (last / first),
             'within ×1.5'))
for size in sizes:
    pair(f'`pkzip -z` vs `zip -z`, {size}', f'comment-{size}', '≤ 1.0' if size == '1MiB' else '≤ 0.3')
for count in (20, 200, 2000, 10000):
    pair(f'`pkunzip ARCHIVE NAME` vs `unzip`, {count:,} members', f'extract-{count}', '≤ 1.0')
pair('`pkunzip ARCHIVE NAME` vs `unzip`, 200 members, replacing the picture', 'replace-200', '')
for count in (20, 200, 2000, 10000):
    pair(f'`pkunzip -v` vs `unzip -v`, {count:,} members', f'list-{count}', '≤ 1.0')
def scaled(what, name, goal):
    r = load(name)
    names = list(r)
    base = r[names[0]]['median']
    for n in names:
        rows.append((f'{what}: {n}', ms(r[n]), '', '×%.2f' % (r[n]['median'] / base),
                     goal if n == names[-1] else ''))
scaled('rotation, members', 'members', 'within ×1.5')
scaled('rotation, files beside it', 'files', 'within ×1.5')
rows.append(('peak memory of any program of a run, 10,000 members', f'{int(peak_ours)/1024:.1f} MB',
             f'{int(peak_peer)/1024:.1f} MB', '%.2f' % (int(peak_ours) / int(peak_peer)), '≤ 2.0'))

print()
print(f'Machine: {machine}. Medians ± standard deviation; ratio ours / peer.')
print()
print('| what | Kavrin | peer | ratio | goal |')
print('|---|---:|---:|---:|---|')
for row in rows:
    print('| ' + ' | '.join(row) + ' |')
PY
