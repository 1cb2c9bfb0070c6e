#!/usr/bin/env bash
# Runs two lumbrak binaries on the same exports with both answer sets
# (remove duplicates: yes, no) and then on the tables they left ("the tables
# already exist"), and compares every file the runs leave, byte for byte.
# Prints one line per difference and a summary; exits 1 when any file differs.
#
#   scripts/compare-binaries.sh OLD_BINARY NEW_BINARY [EXPORT...]
#
# Without exports it uses ../shared/corpus/real/*.txt. The header date of the
# tables is fixed (LUMBRAK_DATE) so that runs on different days compare.
# WORK sets the scratch folder (default: a new temporary one, removed after).
set -uo pipefail
if [ $# -lt 2 ]; then
  echo "usage: $0 OLD_BINARY NEW_BINARY [EXPORT...]" >&2
  exit 2
fi
old="$(realpath "$1")"
new="$(realpath "$2")"
shift 2
root="$(cd "$(dirname "$0")/.." && pwd)"
exports=("$@")
if [ ${#exports[@]} -eq 0 ]; then
  exports=("$root"/../shared/corpus/real/*.txt)
fi
work="${WORK:-$(mktemp -d)}"
keep_work="${WORK:+1}"
export LUMBRAK_DATE=20260101

# name, keys for the import run
answer_sets=("dedup:\r\r\r" "keep:\rN\r")
differing=0
compared=0
for export in "${exports[@]}"; do
  base="$(basename "$export" .txt)"
  for set in "${answer_sets[@]}"; do
    name="${set%%:*}"
    keys="${set#*:}"
    for side in old new; do
      dir="$work/$base-$name/$side"
      rm -rf "$dir"
      mkdir -p "$dir/import"
      cp "$export" "$dir/import/data.txt"
      bin="$old"
      [ "$side" = new ] && bin="$new"
      (cd "$dir/import" && printf "$keys" | "$bin" >transcript.txt 2>stderr.txt
       echo $? >status.txt)
      # A copy of that folder run again from its tables: answer Y first.
      cp -a "$dir/import" "$dir/again"
      (cd "$dir/again" && printf 'Y\r' | "$bin" >transcript.txt 2>stderr.txt
       echo $? >status.txt)
    done
    a="$work/$base-$name/old"
    b="$work/$base-$name/new"
    while IFS= read -r rel; do
      compared=$((compared + 1))
      if [ ! -f "$b/$rel" ]; then
        echo "only in old: $base $name $rel"
        differing=$((differing + 1))
      elif ! cmp -s "$a/$rel" "$b/$rel"; then
        echo "differs: $base $name $rel ($(cmp "$a/$rel" "$b/$rel" 2>&1 | head -1))"
        differing=$((differing + 1))
      fi
    done < <(cd "$a" && find . -type f | sort)
    while IFS= read -r rel; do
      [ -f "$a/$rel" ] || { echo "only in new: $base $name $rel"; differing=$((differing + 1)); }
    done < <(cd "$b" && find . -type f | sort)
    [ -n "$keep_work" ] || rm -rf "$work/$base-$name"
  done
done
[ -n "$keep_work" ] || rm -rf "$work"
echo "compared $compared files of ${#exports[@]} exports: $differing differ"
[ "$differing" -eq 0 ]
