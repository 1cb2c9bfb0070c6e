#!/usr/bin/env bash
# Builds lumbrak and runs it on the bundled sample export: the answers are
# the defaults (import, remove duplicates), given as Enter, Enter and a key.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build/release" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build/release" --target lumbrak -j"$(nproc)" >/dev/null
out="$root/out/sample"
rm -rf "$out"
mkdir -p "$out"
cp "$root/sample/data.txt" "$out/data.txt"
cd "$out"
status=0
printf '\r\r\r' | "$root/build/release/lumbrak" >transcript.txt || status=$?
echo "lumbrak exited with status $status; outputs are in $out:"
ls -l "$out"
exit $status
