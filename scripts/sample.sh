#!/usr/bin/env bash
# Builds lumbrak and runs it on the bundled sample export in out/sample/,
# with the default answers given as options (import, remove duplicates):
# the run reads no key. Its transcript goes to out/sample/transcript.txt;
# what it made comes as its closing line, then where the outputs are.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build/release" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build/release" --target lumbrak -j"$(nproc)" >/dev/null
out="$root/out/sample"
rm -rf "$out"
mkdir -p "$out"
cp "$root/sample/data.txt" "$out/data.txt"
status=0
"$root/build/release/lumbrak" -C "$out" --import --remove-duplicates \
  >"$out/transcript.txt" || status=$?
if [ "$status" -eq 0 ]; then
  echo "The outputs are in $out: mtrx.net, wc10.vec, batch.txt, abstract.txt and the tables (.dbf, .dbt)."
else
  echo "lumbrak ended with exit status $status; its transcript is $out/transcript.txt" >&2
fi
exit "$status"
