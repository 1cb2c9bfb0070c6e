#!/usr/bin/env bash
# One whole unattended run of LUMBRAK (a ThreadSanitizer build) on a few
# thousand real records: the largest exports of the corpus joined into one
# data.txt, imported, duplicates removed, the network written. Fails on a
# race report (TSAN_OPTIONS halts the program at the first one) or any exit
# status but 0. Exits 77 (skipped) when the corpus is not beside the
# repository.
#
#   scripts/tsan-import.sh LUMBRAK
set -euo pipefail
bin="$1"
root="$(cd "$(dirname "$0")/.." && pwd)"
corpus="${CORPUS:-$root/../shared/corpus/real}"
exports=()
for f in wos06 wos07 wos08 wos10 wos11 wos12; do
  [ -f "$corpus/$f.txt" ] && exports+=("$corpus/$f.txt")
done
if [ "${#exports[@]}" -eq 0 ]; then
  echo "tsan-import.sh: no real exports in $corpus: skipped"
  exit 77
fi
work="$(mktemp -d)"
side="$(mktemp -d)"  # what the run prints, outside its folder
trap 'rm -rf "$work" "$side"' EXIT
export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1:exitcode=66}"
status=0
"$bin" -C "$work" -- "${exports[@]}" >"$side/out" 2>"$side/err" || status=$?
records=$(grep -c '^ER' "${exports[@]}" | awk -F: '{ n += $NF } END { print n }')
echo "tsan-import.sh: ${#exports[@]} exports, $records records, exit status $status"
if [ "$status" -ne 0 ] || grep -q "ThreadSanitizer" "$side/err"; then
  cat "$side/err" >&2
  exit 1
fi
for f in core.dbf cr.dbf mtrx.net; do
  if [ ! -s "$work/$f" ]; then
    echo "tsan-import.sh: the run left no $f" >&2
      exit 1
  fi
done
