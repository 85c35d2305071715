#!/usr/bin/env bash
# Benchmark: extracting a 47 KB logo from an archive in the methods of the
# early DOS archivers, imploded and shrunk, by pkunzip against Info-ZIP's
# unzip; and stored, which shows what extracting costs each without
# decoding. Prints each median and the ratio ours / theirs (below 1.0: ours is
# faster). Neither syncs the picture. It is removed before each run, as in
# a rotation, where a file of its name in the current directory stops the
# run. Not part of the test suite; its files are made with the test
# support's encoders, which a build with --bench makes.
#
#   bench/legacy.sh [build-folder]     (default: build)
# The files are made under TMPDIR (default /tmp); TMPDIR=/dev/shm runs it
# on tmpfs, where writing the picture costs the least.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
for tool in hyperfine unzip python3; do
  command -v "$tool" >/dev/null || { echo "needs $tool (apt-get install hyperfine unzip python3)"; exit 1; }
done
scripts/build.sh --bench --dir="$build" legacy_bench_files pkunzip
bin=$(cd "$build/bin" && pwd)

work=$(mktemp -d "${TMPDIR:-/tmp}/bench-legacy-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/ZIPS"
"$bin/legacy_bench_files" "$work/ZIPS"
cd "$work"
mv ZIPS/LOGO.RLE original.rle
echo "LOGO.RLE: $(stat -c %s original.rle) bytes; IMPLODE.ZIP: $(stat -c %s ZIPS/IMPLODE.ZIP)," \
     "SHRINK.ZIP: $(stat -c %s ZIPS/SHRINK.ZIP), STORED.ZIP: $(stat -c %s ZIPS/STORED.ZIP)"

for method in IMPLODE SHRINK STORED; do
  for run in "$bin/pkunzip ZIPS\\$method LOGO.RLE" "unzip -o -q ZIPS/$method.ZIP LOGO.RLE"; do
    rm -f LOGO.RLE
    env -u DOSDRIVE_C $run >/dev/null
    cmp -s LOGO.RLE original.rle || { echo "$run: not the original bytes"; exit 1; }
  done
done

export -n DOSDRIVE_C
unset DOSDRIVE_C
hyperfine -N --style none --warmup 20 --min-runs 300 --export-json results.json \
  --prepare "rm -f LOGO.RLE" \
  -n "pkunzip, imploded" "$bin/pkunzip 'ZIPS\\IMPLODE' LOGO.RLE" \
  -n "unzip, imploded" "unzip -o -q ZIPS/IMPLODE.ZIP LOGO.RLE" \
  -n "pkunzip, shrunk" "$bin/pkunzip 'ZIPS\\SHRINK' LOGO.RLE" \
  -n "unzip, shrunk" "unzip -o -q ZIPS/SHRINK.ZIP LOGO.RLE" \
  -n "pkunzip, stored" "$bin/pkunzip 'ZIPS\\STORED' LOGO.RLE" \
  -n "unzip, stored" "unzip -o -q ZIPS/STORED.ZIP LOGO.RLE" >/dev/null
python3 - results.json <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))["results"]
for ours, theirs in zip(r[0::2], r[1::2]):
    print("%-18s %5.2f ± %4.2f ms   %-16s %5.2f ± %4.2f ms   ratio %.2f" % (
        ours["command"], ours["median"] * 1000, ours["stddev"] * 1000,
        theirs["command"], theirs["median"] * 1000, theirs["stddev"] * 1000,
        ours["median"] / theirs["median"]))
PY
