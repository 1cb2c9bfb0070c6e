#!/usr/bin/env bash
# Builds lumbrak three times, normally, with AddressSanitizer and
# UndefinedBehaviorSanitizer, and with ThreadSanitizer, and runs every test
# in each build. The ThreadSanitizer build also imports a few thousand real
# records in one run (scripts/tsan-import.sh); any race report fails it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
# Includes go only down the layers (no folder cycle).
"$root/scripts/check-layers.sh"
jobs="$(nproc)"
for kind in normal sanitize tsan; do
  dir="$root/build/$kind"
  flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
  [ "$kind" = sanitize ] && flags+=(-DLUMBRAK_SANITIZE=ON)
  [ "$kind" = tsan ] && flags+=(-DLUMBRAK_TSAN=ON)
  echo "=== $kind build ==="
  cmake -S "$root" -B "$dir" "${flags[@]}" >/dev/null
  cmake --build "$dir" -j"$jobs"
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  # A race report ends the program that made it, with a status of its own.
  export TSAN_OPTIONS=halt_on_error=1:exitcode=66:second_deadlock_stack=1
  (cd "$dir" && ctest --output-on-failure -j"$jobs")
  # ctest counts a test program as passed when some of its cases skipped
  # (no corpus beside the repository, no tmux): name them and why.
  awk '/^\[ RUN      \]/ { why = "" }
       / Skipped$/ { getline why }
       /^\[  SKIPPED \] .* \([0-9]+ ms\)$/ {
         sub(/^\[  SKIPPED \] /, ""); sub(/ \([0-9]+ ms\)$/, "")
         print "skipped: " $0 (why != "" ? ": " why : "")
       }' "$dir/Testing/Temporary/LastTest.log"
done
