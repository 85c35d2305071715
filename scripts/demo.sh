#!/usr/bin/env bash
# Builds Kavrin, makes a sample drive in build/sample-drive and runs kavrin
# on it a few times, saying after each run which picture WIN.COM now holds.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=4

scripts/deps.sh --build
scripts/build.sh kavrin kvcmd pkzip pkunzip kavrin-samplegen  # only what the demo runs

bin="$PWD/build/bin"
drive="$PWD/build/sample-drive"
pictures="$PWD/build/sample-pictures"   # loose copies of the pictures, to compare with
for program in kavrin kavrin-samplegen; do
  [ -x "$bin/$program" ] || { echo "demo: $bin/$program was not built" >&2; exit 1; }
done
rm -rf "$drive" "$pictures"
"$bin/kavrin-samplegen" "$drive" "$pictures" >/dev/null
windows="$drive/WINDOWS"

# The name of the sample picture WIN.COM ends with, or nothing: what follows
# the loader and the logo routine, compared byte for byte with each picture.
installed_picture() {
  local pieces
  pieces=$(( $(stat -c %s "$windows/SYSTEM/WIN.CNF") + $(stat -c %s "$windows/SYSTEM/VGALOGO.LGO") ))
  if ! cmp -s -n "$pieces" <(cat "$windows/SYSTEM/WIN.CNF" "$windows/SYSTEM/VGALOGO.LGO") \
       "$windows/WIN.COM"; then
    return
  fi
  local picture
  for picture in "$pictures"/*; do
    if tail -c +"$(( pieces + 1 ))" "$windows/WIN.COM" | cmp -s - "$picture"; then
      basename "$picture"
      return
    fi
  done
}

describe() {
  local name
  name=$(installed_picture)
  echo "${name:-no sample picture (WIN.COM is not its two pieces and one of them)}"
}

echo "Sample drive: $drive"
echo "Pictures in RLE.ZIP: $(cd "$pictures" && echo *)"
echo "before: WIN.COM holds $(describe)"
for run in $(seq 1 "$runs"); do
  echo
  echo "--- run $run: kavrin (current folder and drive C: = the sample drive)"
  status=0
  (cd "$drive" && env -u COMSPEC DOSDRIVE_C="$drive" "$bin/kavrin") || status=$?
  [ "$status" -eq 0 ] || echo "(kavrin exited with $status)"
  echo "run $run: installed $(describe)"
  # The listing and the extracted picture belong to the run alone.
  leftovers=$(find "$drive" -maxdepth 1 -type f -printf '%f ')
  [ -z "$leftovers" ] || echo "run $run left in the current folder: $leftovers"
done

echo
echo "To see the logo WIN.COM now shows, start it in DOSBox:"
echo "  dosbox -c 'mount c \"$drive\"' -c 'c:' -c 'cd \\WINDOWS' -c 'WIN'"
