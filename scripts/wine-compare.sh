#!/usr/bin/env bash
# The Windows program against the Linux one: runs lumbrak.exe under Wine and
# the Linux lumbrak on every real export with both answer sets, again on the
# tables they left, and in an empty folder (the open-error report, exit
# status 1), and compares every output file, transcript, standard error and
# exit status byte for byte (scripts/compare-binaries.sh; header dates fixed;
# standard error without the lines that name the folder, which each system
# names its own way). Both are given --sqlite tables.sqlite, so the databases
# they write are compared too, row by row (the rest of their files are those
# of a run without the option, which the Linux tests show).
#
#   scripts/wine-compare.sh [LINUX_BINARY [LUMBRAK_EXE [EXPORT...]]]
#
# Defaults: build/normal/lumbrak, build/windows/lumbrak.exe, the real exports.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
linux="${1:-$root/build/normal/lumbrak}"
exe="${2:-$root/build/windows/lumbrak.exe}"
shift $(($# < 2 ? $# : 2))
# shellcheck source=scripts/wine-env.sh
source "$root/scripts/wine-env.sh"
trap wine_cleanup EXIT
echo "comparing $exe under $("$WINE" --version) with $linux"
OLD_ARGS="--sqlite tables.sqlite" NEW_ARGS="--sqlite tables.sqlite" \
  NEW_RUN="$WINE" ERROR_CASE=1 "$root/scripts/compare-binaries.sh" \
  "$linux" "$exe" "$@"
