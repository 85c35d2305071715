#!/usr/bin/env bash
# The time `kavrin-logo make --fit=cover` takes on each of the logo
# benchmark's pictures and a 640x480 noise picture, plain and by default:
# wall and processor time (user + system, all threads) from hyperfine, on
# every core and on two (taskset -c 0,1, as on an ordinary laptop). With
# OTHER, another build's kavrin-logo (an earlier commit, say), both run
# side by side in one hyperfine run per picture and mode, so that the
# machine's load falls on both alike. The last column is ours' peak memory
# (resident set, /usr/bin/time) on two cores. Prints a Markdown table; not
# part of the test suite.
#
# On a machine shared with other work, --cores=LIST takes another pair of
# cores than 0,1 (one that other timed runs do not hold).
#
#   bench/logo_quality/time.sh [build-folder] [OTHER] [--runs=N] [--cores=LIST]
#   (default: build, 5 runs, cores 0,1)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=build other= runs=5 cores=0,1
for arg in "$@"; do
  case $arg in
    --runs=*) runs=${arg#--runs=} ;;
    --cores=*) cores=${arg#--cores=} ;;
    *) if [ "$build" = build ] && [ -d "$arg" ]; then build=$arg; else other=$arg; fi ;;
  esac
done
command -v hyperfine >/dev/null || { echo "needs hyperfine (apt-get install hyperfine)"; exit 1; }
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (apt-get install time)"; exit 1; }
scripts/build.sh --bench --dir="$build" kavrin-logo
ours=$(cd "$build/bin" && pwd)/kavrin-logo
[ -z "$other" ] || other=$(cd "$(dirname "$other")" && pwd)/$(basename "$other")
list=$(bench/logo_quality/pictures.sh "$build")
mapfile -t pictures <<<"$list"
kinds="$build/logo-quality/kinds"
mkdir -p "$kinds"
[ -f "$kinds/noise.png" ] || /usr/bin/python3 bench/logo_quality/kinds.py "$kinds"
pictures+=("$kinds/noise.png")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "Machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), load $(cut -d' ' -f1 /proc/loadavg); two cores: $cores"
echo
if [ -n "$other" ]; then
  echo "| picture | mode | other: wall, CPU | ours: wall, CPU | wall ours / other | other, two cores: wall, CPU | ours, two cores: wall, CPU | wall ours / other | peak MB |"
  echo "|---|---|---|---|---|---|---|---|---|"
else
  echo "| picture | mode | wall, CPU | two cores: wall, CPU | peak MB |"
  echo "|---|---|---|---|---|"
fi
for picture in "${pictures[@]}"; do
  name=$(basename "${picture%.*}")
  for mode in plain default; do
    flags=(--fit=cover)
    [ "$mode" = plain ] && flags+=(--plain)
    for set in all two; do
      run=()
      [ "$set" = two ] && run=(taskset -c "$cores")
      commands=()
      [ -n "$other" ] && commands+=("${run[*]} $other make --force ${flags[*]} $picture -o $work/other.rle")
      commands+=("${run[*]} $ours make --force ${flags[*]} $picture -o $work/ours.rle")
      hyperfine -N --style none --warmup 1 --runs "$runs" --export-json "$work/$set.json" \
        "${commands[@]}" >/dev/null 2>&1
    done
    /usr/bin/time -f %M -o "$work/peak" taskset -c "$cores" "$ours" make --force "${flags[@]}" \
      "$picture" -o "$work/ours.rle" >/dev/null 2>&1
    /usr/bin/python3 - "$work/all.json" "$work/two.json" "$name" "$mode" "$work/peak" <<'PY'
import json, sys
cells = []
for path in sys.argv[1:3]:
    results = json.load(open(path))["results"]
    cells += ["%.2f ± %.2f s, %.2f s" % (r["mean"], r["stddev"] or 0, r["user"] + r["system"])
              for r in results]
    if len(results) == 2:
        cells.append("%.2f" % (results[1]["mean"] / results[0]["mean"]))
cells.append("%.0f" % (int(open(sys.argv[5]).read().split()[-1]) / 1024))
print("| %s | %s | %s |" % (sys.argv[3], sys.argv[4], " | ".join(cells)))
PY
  done
done
