#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs them on their seed corpora.
#
#   scripts/fuzz.sh [TARGET|all] [SECONDS]
#
# TARGET is one of
#   fuzz_import             the whole run with an import, on any export
#   fuzz_unfinished_import  "Y" on the tables of an import stopped after any
#                           number of file calls: it must say "unfinished"
#                           or give what it gives after the whole import
#   fuzz_tables             "Y" on any core.dbf, core.dbt and cr.dbf
#   fuzz_key_decoder        any keyboard bytes
#   fuzz_text_import        any delimited or fixed-width text
#   fuzz_tab_delimited      any tab-delimited export, in either encoding:
#                           read in pieces as read whole, well-formed text
#   fuzz_scopus_csv         any CSV, behind a Scopus header or none, read
#                           as the plain text of its records
# "all" (the default) runs each for SECONDS (default 15). The targets keep
# their files in memory (tests/memory_file_system.h). Those that write
# tables run the page writers on their workers, with page caches of two
# 4 KiB pages so that small tables go through them too; they end with a
# line "page writes: N, on workers: M". The corpus that a
# run grows stays in build/fuzz/corpus/TARGET for the next run; a crash
# leaves its input in build/fuzz/findings/ and the script exits non-zero.
#
# A long campaign can trade AddressSanitizer for speed: a build folder of
# its own configured with -DLUMBRAK_FUZZ_SANITIZERS=undefined (with
# CXX=clang++ and -DLUMBRAK_FUZZ=ON) runs fuzz_import about three times as
# fast; findings are then run again under this script's build.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
target="${1:-all}"
seconds="${2:-15}"
"$root/scripts/install-deps.sh" clang libclang-rt-14-dev python3
build="$root/build/fuzz"
CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMBRAK_FUZZ=ON >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null
# Each input opens many tables, each taking and freeing 64 KiB cache pages: a
# small quarantine lets freed pages be reused instead of faulting in fresh
# memory for every allocation (three times the executions per second).
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:quarantine_size_mb=16
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
targets=(fuzz_import fuzz_unfinished_import fuzz_tables fuzz_key_decoder fuzz_text_import
         fuzz_tab_delimited fuzz_scopus_csv)
seeds="$build/seeds"
missing_seeds=0
for t in "${targets[@]}"; do [ -d "$seeds/$t" ] || missing_seeds=1; done
if [ "$missing_seeds" -eq 1 ]; then
  python3 "$root/fuzz/make_seeds.py" "$build/lumbrak" "${LUMBRAK_CORPUS:-$root/../shared/corpus/real}" "$seeds"
fi
[ "$target" = all ] || targets=("$target")
mkdir -p "$build/findings"
status=0
for t in "${targets[@]}"; do
  corpus="$build/corpus/$t"
  mkdir -p "$corpus"
  echo "=== $t, $seconds s ==="
  # -timeout: an input that takes this long counts as a hang.
  "$build/$t" "$corpus" "$seeds/$t" -max_total_time="$seconds" -timeout=60 \
      -rss_limit_mb=4096 -artifact_prefix="$build/findings/$t-" -print_final_stats=1 \
      2>"$build/$t.log" || status=$?
  grep -E '^(#[0-9]+ *DONE|stat::number_of_executed_units|stat::peak_rss_mb)|cov:' "$build/$t.log" | tail -3
  grep -a -E '^page writes: ' "$build/$t.log" | tail -1 || true
  if [ "$status" -ne 0 ]; then
    echo "$t found a fault; see $build/$t.log and $build/findings/" >&2
    tail -40 "$build/$t.log" >&2
    break
  fi
done
exit $status
