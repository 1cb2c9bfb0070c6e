#!/usr/bin/env bash
# The whole program on generated exports of 1,000, 10,000 and 100,000
# records (or the sizes given as arguments), or on an export that exists:
# the wall time of the run followed by `sync`, its user and system seconds,
# records and input megabytes per second, peak memory, the bytes of output,
# the bytes of the process's read and write calls per byte of output, and
# the time `cp` of the same output files followed by `sync` takes, with the
# ratio of the two; then the wall seconds of each stage of each run (the
# program logs them to the file LUMBRAK_STAGE_TIMES names).
#
# The page cache is emptied before the run and before the copy (as root;
# otherwise the table says "warm" and both start with what it holds). The
# read and write bytes are the kernel's own count for the process
# (/proc/PID/io, taken by bench/io_run.py when the process has ended):
# unlike times, they do not move with what else the machine is doing.
#
#   bench/run_import_bench.sh [--binary PATH] [--arg ARG] [--input FILE] [RECORDS...]
#
# --binary times that lumbrak (e.g. an older build, for before-and-after
# figures) instead of building one from this tree. --arg ARG gives the
# program ARG (an output option such as --networks); may be repeated. --input times a run on a
# copy of FILE (a joined export) instead of generated ones; may be given
# more than once. BENCH_DIR sets where the runs are made (default:
# out/import-bench in the source tree, which is on the same disk as the
# work); KEEP=1 keeps the folders afterwards.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build/bench-release}"
work="${BENCH_DIR:-$root/out/import-bench}"
binary=""
inputs=()
sizes=()
args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --binary) binary="$(realpath "$2")"; shift 2 ;;
    --input) inputs+=("$(realpath "$2")"); shift 2 ;;
    --arg) args+=("$2"); shift 2 ;;
    -h|--help) sed -n '2,28p' "$0"; exit 0 ;;
    *) sizes+=("$1"); shift ;;
  esac
done
[ ${#sizes[@]} -eq 0 ] && [ ${#inputs[@]} -eq 0 ] && sizes=(1000 10000 100000)

targets=()
[ -z "$binary" ] && targets+=(lumbrak)
[ ${#sizes[@]} -gt 0 ] && targets+=(gen_export)
if [ ${#targets[@]} -gt 0 ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DLUMBRAK_BENCH=ON >/dev/null
  cmake --build "$build" --target "${targets[@]}" -j2 >/dev/null
fi
[ -z "$binary" ] && binary="$build/lumbrak"
mkdir -p "$work"

# shellcheck source=bench/bench_lib.sh
source "$root/bench/bench_lib.sh"

# One run per generated size and per input file; the label names its folder.
runs=()
for n in "${sizes[@]}"; do runs+=("gen:$n"); done
for f in "${inputs[@]}"; do runs+=("file:$f"); done

printf '%9s %9s %8s %7s %7s %9s %8s %8s %9s %7s %7s %8s %7s %6s %6s\n' \
  records input_MB wall_s user_s sys_s rec_per_s MB_per_s peak_MB \
  output_MB rd/out wr/out cp_s ratio cache status
labels=()
i=0
for run in "${runs[@]}"; do
  i=$((i + 1))
  dir="$work/run$i"
  rm -rf "$dir"
  mkdir -p "$dir/run"
  case "$run" in
    gen:*)
      n="${run#gen:}"
      labels+=("$n")
      "$build/gen_export" "$n" "$dir/run/data.txt" 42 --bom
      ;;
    file:*)
      f="${run#file:}"
      labels+=("$(basename "$(dirname "$f")")/$(basename "$f")")
      cp "$f" "$dir/run/data.txt"
      # Every record of an export ends with its "ER" line.
      n=$(grep -c '^ER' "$dir/run/data.txt" || true)
      ;;
  esac
  input=$(stat -c %s "$dir/run/data.txt")
  cache=$(drop_caches)
  start=$(seconds)
  status=0
  ( cd "$dir/run" && printf '\r\r\r' |
      LUMBRAK_STAGE_TIMES="$dir/stages.txt" \
      "$root/bench/io_run.py" "$dir/io.txt" "$binary" ${args[@]+"${args[@]}"} >"$dir/transcript.txt" ) || status=$?
  sync
  end=$(seconds)
  wall=$(calc "$end - $start")
  # Everything the run wrote: all files but the input.
  output=$(find "$dir/run" -type f ! -name data.txt -printf '%s\n' | awk '{s+=$1} END {print s}')
  cp_s=$(copy_seconds "$dir/run" "$dir/copy")
  printf '%9d %9.1f %8.2f %7.2f %7.2f %9.0f %8.1f %8.1f %9.1f %7.2f %7.2f %8.2f %7.2f %6s %6d\n' \
    "$n" "$(calc "$input / 1048576")" "$wall" \
    "$(value user_s "$dir/io.txt")" "$(value sys_s "$dir/io.txt")" \
    "$(calc "$n / $wall")" "$(calc "$input / 1048576 / $wall")" \
    "$(calc "$(value maxrss_kb "$dir/io.txt") / 1024")" \
    "$(calc "$output / 1048576")" \
    "$(calc "$(value rchar "$dir/io.txt") / $output")" \
    "$(calc "$(value wchar "$dir/io.txt") / $output")" \
    "$cp_s" "$(calc "$wall / $cp_s")" "$cache" "$status"
  [ -f "$dir/stages.txt" ] || : >"$dir/stages.txt"
  [ "${KEEP:-0}" = 1 ] || rm -rf "$dir/run"
done

# Stage times: one row per stage in the order the stages ran, one column per
# run (a stage that ran more than once is summed).
echo
echo "wall seconds per stage"
for ((j = 1; j <= i; j++)); do
  awk -v r="$j" '{ print r "\t" $0 }' "$work/run$j/stages.txt"
done | awk -F'\t' -v runs="$i" -v labels="$(printf '%s\t' "${labels[@]}")" '
  BEGIN { split(labels, label, "\t") }
  {
    if (!($2 in seen)) { seen[$2] = 1; order[++stages] = $2 }
    t[$2, $1] += $3
    total[$1] += $3
  }
  END {
    printf "%-28s", "stage"
    for (r = 1; r <= runs; r++) printf " %14s", label[r]
    printf "\n"
    for (s = 1; s <= stages; s++) {
      printf "%-28s", order[s]
      for (r = 1; r <= runs; r++) printf " %14.3f", t[order[s], r]
      printf "\n"
    }
    printf "%-28s", "all stages"
    for (r = 1; r <= runs; r++) printf " %14.3f", total[r]
    printf "\n"
  }'
[ "${KEEP:-0}" = 1 ] || for ((j = 1; j <= i; j++)); do rm -rf "$work/run$j"; done
