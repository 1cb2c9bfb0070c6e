#!/usr/bin/env bash
# The whole program on generated exports of 1,000, 10,000 and 100,000
# records (or the sizes given as arguments): wall time, records and input
# megabytes per second, peak memory, bytes written, and the time `cp` takes
# to copy the same output files, with the ratio of the two.
#
#   bench/run_import_bench.sh [RECORDS...]
#
# BENCH_DIR sets where the exports are made (default: out/import-bench in
# the source tree, which is on the same disk as the work); KEEP=1 keeps the
# folders afterwards.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build/bench-release}"
work="${BENCH_DIR:-$root/out/import-bench}"
sizes=("$@")
[ ${#sizes[@]} -eq 0 ] && sizes=(1000 10000 100000)

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DLUMBRAK_BENCH=ON >/dev/null
cmake --build "$build" --target lumbrak gen_export -j2 >/dev/null
mkdir -p "$work"

seconds() { date +%s.%N; }
calc() { awk "BEGIN { print $* }"; }

printf '%9s %10s %9s %9s %9s %9s %11s %9s %8s %7s\n' \
  records input_MB wall_s rec_per_s MB_per_s peak_MB output_MB cp_s ratio status
for n in "${sizes[@]}"; do
  dir="$work/$n"
  rm -rf "$dir"
  mkdir -p "$dir/run"
  "$build/gen_export" "$n" "$dir/run/data.txt" 42 --bom
  input=$(stat -c %s "$dir/run/data.txt")
  sync
  start=$(seconds)
  status=0
  ( cd "$dir/run" && printf '\r\r\r' |
      /usr/bin/time -v -o "$dir/time.txt" "$build/lumbrak" >"$dir/transcript.txt" ) || status=$?
  end=$(seconds)
  wall=$(calc "$end - $start")
  peak_kb=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$dir/time.txt")
  # Everything the run wrote: all files but the input.
  output=$(find "$dir/run" -type f ! -name data.txt -printf '%s\n' | awk '{s+=$1} END {print s}')
  mkdir -p "$dir/copy"
  sync
  cstart=$(seconds)
  find "$dir/run" -type f ! -name data.txt -print0 | xargs -0 cp -t "$dir/copy"
  cend=$(seconds)
  cp_s=$(calc "$cend - $cstart")
  rm -rf "$dir/copy"
  printf '%9d %10.1f %9.2f %9.0f %9.1f %9.1f %11.1f %9.2f %8.2f %7d\n' \
    "$n" "$(calc "$input / 1048576")" "$wall" \
    "$(calc "$n / $wall")" "$(calc "$input / 1048576 / $wall")" \
    "$(calc "$peak_kb / 1024")" "$(calc "$output / 1048576")" \
    "$cp_s" "$(calc "$wall / $cp_s")" "$status"
  [ "${KEEP:-0}" = 1 ] || rm -rf "$dir"
done
