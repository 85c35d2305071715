#!/usr/bin/env bash
# Writes cmake/rotation.order: the functions a rotation runs, kavrin's and
# then the interpreter's, each once, for the linker to lay out first (see
# cmake/run_programs.cmake). Run it again when the functions a rotation
# runs have changed much; a stale list only costs speed.
#
#   bench/function_order.sh     needs valgrind, python3
# Scratch files go to TMPDIR (default /var/tmp); the build to build-order/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
for tool in valgrind python3; do
  command -v "$tool" >/dev/null || { echo "needs $tool (apt-get install valgrind python3)"; exit 1; }
done
build="$root/build-order"
"$root/scripts/build.sh" --release --bench --dir="$build" kavrin kvcmd
work=$(mktemp -d "${TMPDIR:-/var/tmp}/kavrin-order-XXXXXX")
trap 'rm -rf "$work"' EXIT
python3 "$root/bench/make_archives.py" "$work" >/dev/null
drive="$work/rot-8.6MB/ours"
# Two rotations: the first may meet what the archive's making left.
for run in 1 2; do
  (cd "$drive" && env -u COMSPEC DOSDRIVE_C="$drive" valgrind --tool=callgrind \
     --trace-children=yes --demangle=no --callgrind-out-file="$work/calls.$run.%p" \
     "$build/bin/kavrin" '{*}' >/dev/null 2>&1)
done
python3 - "$work" "$root/cmake/rotation.order" <<'PY'
import glob, os, re, sys
work, out = sys.argv[1], sys.argv[2]
names = {'kavrin': {}, 'kvcmd': {}}
for path in sorted(glob.glob(os.path.join(work, 'calls.*'))):
    text = open(path, errors='replace').read()
    command = re.search(r'^cmd:\s+(\S+)', text, re.M)
    if not command:
        continue
    program = 'kavrin' if command.group(1).endswith('/kavrin') else 'kvcmd'
    for m in re.finditer(r'^c?fn=\(\d+\) (\S+)', text, re.M):
        names[program].setdefault(m.group(1))
order = dict.fromkeys(list(names['kavrin']) + list(names['kvcmd']))
open(out, 'w').write(''.join(name + '\n' for name in order))
print(f"{out}: {len(order)} functions")
PY
