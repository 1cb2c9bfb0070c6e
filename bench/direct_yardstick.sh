#!/usr/bin/env bash
# How close a whole run comes to the disk's own pace. For each generated
# size (default 30000 and 300000) and each binary given (default: one built
# from this tree), one row per binary, side by side with two yardsticks of
# the same number of bytes:
#   run+sync  the run followed by `sync`, with its user and system seconds
#             and peak memory;
#   direct    `dd` of that many bytes from memory straight to the disk
#             (O_DIRECT, 4 MiB blocks) followed by `sync`;
#   cp        `cp` of the run's outputs followed by `sync`.
# The page cache is emptied (as root) before every run and yardstick; each
# row shows the megabytes the disk took since the script started (from
# /proc/diskstats, every writer of the host counted), since a disk that has
# just taken many gigabytes is slower for a while. MODES lists the values of LUMBRAK_DIRECT_IO to
# run each binary with (default "off on": the kernel's cache, then past it
# for the table, memo and index files; a binary that has no such switch
# writes the same way in both).
#
#   bench/direct_yardstick.sh [--binary PATH]... [RECORDS...]
#
# Runs over 50,000 records belong under `flock /work/bench.lock`. BENCH_DIR
# sets where the runs are made (default out/direct-bench in the source
# tree, on the same disk as the work); each run's folder is deleted once it
# has been measured.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build/bench-release}"
work="${BENCH_DIR:-$root/out/direct-bench}"
binaries=()
sizes=()
while [ $# -gt 0 ]; do
  case "$1" in
    --binary) binaries+=("$(realpath "$2")"); shift 2 ;;
    -h|--help) sed -n '2,24p' "$0"; exit 0 ;;
    *) sizes+=("$1"); shift ;;
  esac
done
[ ${#sizes[@]} -eq 0 ] && sizes=(30000 300000)
targets=(gen_export)
[ ${#binaries[@]} -eq 0 ] && targets+=(lumbrak)
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DLUMBRAK_BENCH=ON >/dev/null
cmake --build "$build" --target "${targets[@]}" -j2 >/dev/null
[ ${#binaries[@]} -eq 0 ] && binaries=("$build/lumbrak")

# shellcheck source=bench/bench_lib.sh
source "$root/bench/bench_lib.sh"

# Sectors written so far on the disk that holds `work`, in MB.
disk_written_mb() {
  local dev
  dev=$(basename "$(df --output=source "$work" | tail -1)")
  awk -v d="$dev" '$3 == d { printf "%.0f", $10 * 512 / 1048576 }' /proc/diskstats
}

mkdir -p "$work"
written_at_start=$(disk_written_mb)
modes=(${MODES:-off on})
printf '%8s %-24s %6s %9s %7s %7s %7s %9s %9s %7s %8s %7s %8s %7s %6s\n' \
  records binary direct output_MB run_s user_s sys_s peak_MB direct_s ratio cp_s \
  ratio before_MB cache status
for n in "${sizes[@]}"; do
  dir="$work/n$n"
  rm -rf "$dir"
  mkdir -p "$dir"
  "$build/gen_export" "$n" "$dir/data.txt" 42 --bom
  for b in "${binaries[@]}"; do
  for mode in "${modes[@]}"; do
    rm -rf "$dir/run" "$dir/copy" "$dir/direct.bin"
    mkdir -p "$dir/run"
    cp "$dir/data.txt" "$dir/run/data.txt"
    before=$(( $(disk_written_mb) - written_at_start ))
    cache=$(drop_caches)
    start=$(seconds)
    status=0
    ( cd "$dir/run" && printf '\r\r\r' |
        LUMBRAK_DIRECT_IO="$mode" \
        "$root/bench/io_run.py" "$dir/io.txt" "$b" >"$dir/transcript.txt" 2>"$dir/stderr.txt" ) || status=$?
    sync
    end=$(seconds)
    run_s=$(calc "$end - $start")
    output=$(find "$dir/run" -type f ! -name data.txt -printf '%s\n' | awk '{s+=$1} END {printf "%.0f", s}')
    # The same bytes straight to the disk, in 4 MiB blocks.
    blocks=$(( (output + 4194303) / 4194304 ))
    drop_caches >/dev/null
    dstart=$(seconds)
    dd if=/dev/zero of="$dir/direct.bin" bs=4M count="$blocks" oflag=direct status=none
    sync
    dend=$(seconds)
    direct_s=$(calc "$dend - $dstart")
    rm -f "$dir/direct.bin"
    mkdir -p "$dir/copy"
    drop_caches >/dev/null
    cstart=$(seconds)
    find "$dir/run" -type f ! -name data.txt -print0 | xargs -0 cp -t "$dir/copy"
    sync
    cend=$(seconds)
    cp_s=$(calc "$cend - $cstart")
    rm -rf "$dir/copy" "$dir/run"
    printf '%8d %-24s %6s %9.1f %7.2f %7.2f %7.2f %9.1f %9.2f %7.2f %8.2f %7.2f %8s %7s %6d\n' \
      "$n" "$(basename "$(dirname "$(dirname "$b")")")/$(basename "$b")" "$mode" \
      "$(calc "$output / 1048576")" "$run_s" \
      "$(value user_s "$dir/io.txt")" "$(value sys_s "$dir/io.txt")" \
      "$(calc "$(value maxrss_kb "$dir/io.txt") / 1024")" \
      "$direct_s" "$(calc "$run_s / $direct_s")" \
      "$cp_s" "$(calc "$run_s / $cp_s")" "$before" "$cache" "$status"
  done
  done
  rm -f "$dir/data.txt"
done

[ "${KEEP:-0}" = 1 ] || rm -rf "$work"
