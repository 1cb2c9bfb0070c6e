#!/usr/bin/env bash
# The Windows program, proven under Wine: cross-builds lumbrak.exe and the
# platform layer's unit tests (scripts/build-windows.sh), runs those tests
# under Wine, drives lumbrak.exe's console screens under Wine in tmux with
# the terminal test of the Linux build, checks the exports it is given by
# name and by pattern (scripts/wine-exports.sh), then compares lumbrak.exe
# with the Linux build on every real export (scripts/wine-compare.sh).
# Builds the Linux program and its terminal test first when build/normal
# lacks them.
#
#   scripts/test-windows.sh [EXPORT...]   (default: every real export)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
start=$SECONDS
"$root/scripts/build-windows.sh"
linux="$root/build/normal/lumbrak"
terminal_test="$root/build/normal/terminal_test"
if [ ! -x "$linux" ] || [ ! -x "$terminal_test" ]; then
  cmake -S "$root" -B "$root/build/normal" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$root/build/normal" --target lumbrak terminal_test -j"$(nproc)"
fi
echo "=== built in $((SECONDS - start)) s ==="
# shellcheck source=scripts/wine-env.sh
source "$root/scripts/wine-env.sh"
trap wine_cleanup EXIT
echo "=== unit tests under Wine ==="
(cd "$root/build/windows" && ctest --output-on-failure -j"$(nproc)")
echo "=== lumbrak.exe's console screens under Wine, in tmux ==="
# LUMBRAK_TERMINAL_UNDER_WINE tells the test what only Wine does: its
# console breaks a line longer than the pane (the closing line) into rows of
# its own, which the test joins again; the folder is on Wine's drive Z:
# ("Z:\tmp\..."); and the console cannot read the terminal's title, so at
# the end the title is put back to the empty one the program was given.
# Everything else is checked as on Linux.
LUMBRAK_TERMINAL_UNDER_WINE=1 \
  LUMBRAK_TERMINAL_PROGRAM="'$WINE' '$root/build/windows/lumbrak.exe'" \
  "$terminal_test"
echo "=== lumbrak.exe given its exports: a pattern, blanks, non-ASCII names ==="
"$root/scripts/wine-exports.sh" "$linux" "$root/build/windows/lumbrak.exe"
echo "=== lumbrak.exe under Wine against the Linux build ==="
"$root/scripts/wine-compare.sh" "$linux" "$root/build/windows/lumbrak.exe" "$@"
echo "=== Windows checks took $((SECONDS - start)) s ==="
