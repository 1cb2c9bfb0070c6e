#!/usr/bin/env bash
# What --sqlite costs on a big export built from the real ones
# (bench/join_real_exports.py; 50 copies of the 15 real exports give about
# 300,000 records): PAIRS pairs of runs of the same Release build, each
# with the keys of the default answers, one without the option and one
# with --sqlite, each followed by `sync`, the page cache emptied before
# each (as root). Prints per run the wall seconds, user and system seconds
# and peak memory, the database's size, the ratio of the two times, and the
# seconds of the database's stages.
#
#   flock /work/bench.lock bench/sqlite_bench.sh [COPIES [PAIRS]]
#
# BENCH_DIR sets where the runs are made (default out/sqlite-bench in the
# source tree); the folders are removed afterwards unless KEEP=1.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
copies="${1:-50}"
pairs="${2:-2}"
build="${BUILD_DIR:-$root/build/bench-release}"
work="${BENCH_DIR:-$root/out/sqlite-bench}"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target lumbrak -j3 >/dev/null
# shellcheck source=bench/bench_lib.sh
source "$root/bench/bench_lib.sh"
rm -rf "$work"
mkdir -p "$work"
trap '[ "${KEEP:-0}" = 1 ] || rm -rf "$work"' EXIT
python3 "$root/bench/join_real_exports.py" "$work/data.txt" "$copies" \
  "$root"/../shared/corpus/real/wos*.txt
records=$(grep -c '^PT ' "$work/data.txt" || true)
echo "export: $records records, $(calc "$(stat -c %s "$work/data.txt") / 1048576") MB"
printf '%-8s %4s %8s %7s %7s %8s %8s %6s\n' run pair wall_s user_s sys_s peak_MB db_MB cache

run_once() {  # $1 label, $2 pair, then the extra arguments
  local label="$1" pair="$2"; shift 2
  local dir="$work/$label-$pair"
  rm -rf "$dir"; mkdir -p "$dir"
  ln "$work/data.txt" "$dir/data.txt" 2>/dev/null || cp "$work/data.txt" "$dir/data.txt"
  local cache start end
  cache=$(drop_caches)
  start=$(seconds)
  (cd "$dir" && printf '\r\r\r' | LUMBRAK_STAGE_TIMES="$dir/stages.txt" \
     "$root/bench/io_run.py" "$dir/io.txt" "$build/lumbrak" "$@" >/dev/null)
  sync
  end=$(seconds)
  local wall db=0
  wall=$(calc "$end - $start")
  [ -f "$dir/tables.sqlite" ] && db=$(stat -c %s "$dir/tables.sqlite")
  printf '%-8s %4d %8.2f %7.2f %7.2f %8.1f %8.1f %6s\n' "$label" "$pair" "$wall" \
    "$(value user_s "$dir/io.txt")" "$(value sys_s "$dir/io.txt")" \
    "$(calc "$(value maxrss_kb "$dir/io.txt") / 1024")" "$(calc "$db / 1048576")" "$cache"
  echo "$wall" >"$dir/wall.txt"
  grep '^SQLite' "$dir/stages.txt" >"$work/stages-$label-$pair.txt" || true
  rm -f "$dir"/*.dbf "$dir"/*.dbt "$dir"/*.ntx "$dir"/*.txt.tmp "$dir/tables.sqlite" "$dir"/data2.txt
}

for ((p = 1; p <= pairs; p++)); do
  run_once without "$p"
  run_once with "$p" --sqlite tables.sqlite
  echo "pair $p: with/without = $(calc "$(cat "$work/with-$p/wall.txt") / $(cat "$work/without-$p/wall.txt")")"
done
echo
echo "seconds of the database's stages (with --sqlite)"
cat "$work"/stages-with-*.txt
