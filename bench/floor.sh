#!/usr/bin/env bash
# Where a rotation's time goes: kavrin's rotation at 8.6 MB / 200 members
# beside its floor (bench/rotation_floor_main.cc: the same file work and
# syncs in one static process, and the same with the four more program
# starts a rotation makes), in one hyperfine run; then the CPU time of each
# (perf stat task-clock, which a loaded machine moves less than the wall
# clock; five rounds taking the three in turn) and the system calls of
# each (strace -f -c). Not a test.
#
#   bench/floor.sh [--runs=N]   at least N timed runs each (default 40)
# Scratch files go to TMPDIR (default /var/tmp); the Release build to
# build-release/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=40
for arg in "$@"; do
  case $arg in
    --runs=*) runs=${arg#--runs=} ;;
    *) sed -n '2,11p' "$0"; exit 2 ;;
  esac
done
for tool in hyperfine perf strace python3; do
  command -v "$tool" >/dev/null || { echo "needs $tool (apt-get install hyperfine linux-perf strace python3)"; exit 1; }
done

build="$root/build-release"
"$root/scripts/build.sh" --release --bench --dir="$build" rotation_floor kavrin kvcmd
bin="$build/bin"
floor=$(find "$build" -name rotation_floor -type f -perm -u+x | head -n 1)

work=$(mktemp -d "${TMPDIR:-/var/tmp}/kavrin-floor-XXXXXX")
trap 'rm -rf "$work"' EXIT
python3 "$root/bench/make_archives.py" "$work"
ours="$work/rot-8.6MB/ours" other="$work/rot-8.6MB/peer"
# All three read from the disk by their first start, as after a reboot.
python3 "$root/bench/from_disk.py" "$floor" "$bin/kavrin" "$bin/kvcmd"
sync

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
unset COMSPEC
export DOSDRIVE_C="$ours"
cd "$ours"
hyperfine --style none -N --warmup 5 --min-runs "$runs" --prepare sync --export-json "$work/times.json" \
  -n "floor, one process" "$floor $other" \
  -n "floor, five starts" "$floor $other --starts" \
  -n "kavrin" "$bin/kavrin {*}" >/dev/null 2>&1
python3 - "$work/times.json" <<'PY'
import json, statistics, sys
for r in json.load(open(sys.argv[1]))['results']:
    t = sorted(r['times'])
    print(f"{r['command']:20} median {statistics.median(t) * 1e3:5.2f} ms, "
          f"lower quartile {t[len(t) // 4] * 1e3:5.2f} ms, min {t[0] * 1e3:5.2f} ms, {len(t)} runs")
PY
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
# CPU time in five rounds that take the three in turn, so that a busy spell
# of the machine weighs on all three alike; each command's median round.
commands=("$floor $other" "$floor $other --starts" "$bin/kavrin {*}")
labels=("floor, one process" "floor, five starts" "kavrin")
for round in 1 2 3 4 5; do
  for i in 0 1 2; do
    perf stat -x, -e task-clock -r $(( (runs + 4) / 5 )) ${commands[$i]} 2>&1 >/dev/null |
      awk -F, -v i="$i" '$3 ~ /task-clock/ {print i, $1}' >>"$work/cpu"
  done
done
for i in 0 1 2; do
  printf '%-20s CPU time, median of five rounds: %s ms\n' "${labels[$i]}" \
    "$(awk -v i="$i" '$1 == i {print $2}' "$work/cpu" | sort -n | sed -n 3p)"
done
for command in "${commands[@]}"; do
  echo "== $command"
  strace -f -c -o "$work/calls" $command >/dev/null
  awk 'NR > 2 && $NF != "total" && $1 !~ /^-/ {print}' "$work/calls" | sort -k4 -rn | head -n 12
  tail -n 1 "$work/calls"
done
