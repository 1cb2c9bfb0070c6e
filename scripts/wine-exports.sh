#!/usr/bin/env bash
# lumbrak.exe given its exports as users on Windows give them, under Wine:
# a pattern, which the program expands itself (cmd and PowerShell pass it on
# as it is), in either case; names with blanks and non-ASCII letters. Every
# file of each run must be the Linux program's on the same bytes joined by
# hand.
#
#   scripts/wine-exports.sh [LINUX_BINARY [LUMBRAK_EXE]]
#
# Defaults: build/normal/lumbrak, build/windows/lumbrak.exe.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
linux="$(realpath "${1:-$root/build/normal/lumbrak}")"
exe="$(realpath "${2:-$root/build/windows/lumbrak.exe}")"
export LC_ALL=C.UTF-8  # Wine hands the names over as UTF-8
# shellcheck source=scripts/wine-env.sh
source "$root/scripts/wine-env.sh"
work="$(mktemp -d)"
trap 'wine_cleanup; rm -rf "$work"' EXIT
first="$work/first.txt"
second="$work/second.txt"
cp "$root/sample/data.txt" "$first"
# The same records under other accession numbers: the order of a join shows.
sed 's/^UT ..../UT ZZZZ/' "$first" >"$second"
fail=0

# case NAME, then FILE=SOURCE pairs to put in the folder, "--", the
# arguments, "--", the sources in the order the join must have them.
case_run() {
  local name="$1" dir="$work/$1" hand="$work/$1-hand"
  shift
  mkdir -p "$dir" "$hand"
  local files=()
  while [ "$1" != -- ]; do
    cp "${1#*=}" "$dir/${1%%=*}"
    files+=("${1%%=*}")
    shift
  done
  shift
  local args=()
  while [ "$1" != -- ]; do args+=("$1"); shift; done
  shift
  cat "$@" >"$hand/data.txt"
  (cd "$hand" && printf '\r\r\r' | "$linux" >transcript.out 2>stderr.out) || true
  local status=0
  (cd "$dir" && "$WINE" "$exe" "${args[@]}" >transcript.out 2>stderr.out) || status=$?
  if [ "$status" -ne 0 ]; then
    echo "FAIL $name: lumbrak.exe ended with $status: $(cat "$dir/stderr.out")"
    fail=1
    return
  fi
  for f in "${files[@]}"; do rm -f "$dir/$f"; done
  rm -f "$dir/transcript.out" "$dir/stderr.out" "$hand/transcript.out" "$hand/stderr.out"
  if diff -r "$hand" "$dir" >/dev/null; then
    echo "PASS $name: every file as the Linux program's on the join by hand"
  else
    echo "FAIL $name: $(diff -rq "$hand" "$dir" | head -n 3 | tr '\n' ' ')"
    fail=1
  fi
}

case_run pattern "savedrecs.txt=$first" "savedrecs (1).txt=$second" \
  "savedrecs (2).txt=$first" -- 'savedrecs*.txt' -- "$second" "$first" "$first"
case_run pattern-other-case "savedrecs.txt=$first" "savedrecs (1).txt=$second" \
  -- 'SAVEDRECS*.TXT' -- "$second" "$first"
case_run names "résumé 2024.txt=$second" "Ångström (1).txt=$first" \
  -- 'résumé 2024.txt' 'Ångström (1).txt' -- "$second" "$first"
exit "$fail"
