#!/usr/bin/env bash
# How close a whole run comes to the disk's own pace. For each generated
# size (default 30000 and 300000), ROUNDS rounds (default 3) of back-to-back
# runs: in each round every binary given (default: one built from this
# tree) runs once in each mode of MODES, then two yardsticks of the same
# number of bytes are taken once:
#   run+sync  the run followed by `sync`, with its user and system seconds
#             and peak memory;
#   direct    `dd` of that many bytes from memory straight to the disk
#             (O_DIRECT, 4 MiB blocks) followed by `sync`;
#   cp        `cp` of the run's outputs followed by `sync`.
# One row per run, then the medians over the rounds: run+sync against the
# larger of the direct yardstick and the run's own user time, and the CPU
# system seconds against those of the first binary given, in its first mode
# (give the reference build first). The page cache is emptied (as root) before every
# run and yardstick; each row shows the megabytes the disk took since the
# script started (from /proc/diskstats, every writer of the host counted),
# since a disk that has just taken many gigabytes is slower for a while.
# MODES lists the values of LUMBRAK_DIRECT_IO to run each binary with
# (default "off on": every file through the kernel's cache, then the files
# that are not read back soon past it; a binary that has no such switch
# writes the same way in both).
#
# Last, with strace at hand, which way each kind of file took: one run of
# 3,000 records with LUMBRAK_DIRECT_IO=on, traced, lists each output file
# with its size and "direct" when it was opened for writes past the
# kernel's cache, "kernel" otherwise.
#
#   bench/direct_yardstick.sh [--binary PATH[@MODE,...]]... [RECORDS...]
#
# A binary given as PATH@off (or @off,on) runs in those modes only (a
# reference build that has no switch needs one).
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
binary_modes=()
sizes=()
while [ $# -gt 0 ]; do
  case "$1" in
    --binary)
      if [[ "$2" == *@* ]]; then
        binaries+=("$(realpath "${2%@*}")")
        binary_modes+=("${2##*@}")
      else
        binaries+=("$(realpath "$2")")
        binary_modes+=("")
      fi
      shift 2 ;;
    -h|--help) sed -n '2,37p' "$0"; exit 0 ;;
    *) sizes+=("$1"); shift ;;
  esac
done
[ ${#sizes[@]} -eq 0 ] && sizes=(30000 300000)
targets=(gen_export)
[ ${#binaries[@]} -eq 0 ] && targets+=(lumbrak)
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DLUMBRAK_BENCH=ON >/dev/null
cmake --build "$build" --target "${targets[@]}" -j2 >/dev/null
if [ ${#binaries[@]} -eq 0 ]; then
  binaries=("$build/lumbrak")
  binary_modes=("")
fi

# shellcheck source=bench/bench_lib.sh
source "$root/bench/bench_lib.sh"

# Sectors written so far on the disk that holds `work`, in MB.
disk_written_mb() {
  local dev
  dev=$(basename "$(df --output=source "$work" | tail -1)")
  awk -v d="$dev" '$3 == d { printf "%.0f", $10 * 512 / 1048576 }' /proc/diskstats
}

# A binary's name in the rows: its build folder's parent and its own name.
label() { echo "$(basename "$(dirname "$(dirname "$1")")")/$(basename "$1")"; }

# Runs binary $1 in mode $2 on $dir/data.txt in $dir/run, leaving the
# outputs there; prints "run_s user_s sys_s peak_MB status before_MB cache".
one_run() {
  local b="$1" mode="$2" before cache start end status=0
  rm -rf "$dir/run"
  mkdir -p "$dir/run"
  cp "$dir/data.txt" "$dir/run/data.txt"
  before=$(( $(disk_written_mb) - written_at_start ))
  cache=$(drop_caches)
  start=$(seconds)
  ( cd "$dir/run" && printf '\r\r\r' |
      LUMBRAK_DIRECT_IO="$mode" \
      "$root/bench/io_run.py" "$dir/io.txt" "$b" >"$dir/transcript.txt" 2>"$dir/stderr.txt" ) || status=$?
  sync
  end=$(seconds)
  echo "$(calc "$end - $start") $(value user_s "$dir/io.txt") $(value sys_s "$dir/io.txt")" \
       "$(calc "$(value maxrss_kb "$dir/io.txt") / 1024") $status $before $cache"
}

mkdir -p "$work"
# A run stopped half way leaves no outputs behind, however large.
trap '[ "${KEEP:-0}" = 1 ] || rm -rf "$work"' EXIT
written_at_start=$(disk_written_mb)
modes=(${MODES:-off on})
rounds=${ROUNDS:-3}
rows="$work/rows.txt"
: >"$rows"
printf '%8s %5s %-26s %6s %9s %7s %7s %7s %8s %8s %7s %7s %6s\n' \
  records round binary direct output_MB run_s user_s sys_s peak_MB before_MB cache status
for n in "${sizes[@]}"; do
  dir="$work/n$n"
  rm -rf "$dir"
  mkdir -p "$dir"
  "$build/gen_export" "$n" "$dir/data.txt" 42 --bom
  for round in $(seq "$rounds"); do
    for i in "${!binaries[@]}"; do
      b="${binaries[$i]}"
      these=("${modes[@]}")
      [ -n "${binary_modes[$i]}" ] && IFS=, read -r -a these <<<"${binary_modes[$i]}"
      for mode in "${these[@]}"; do
        read -r run_s user_s sys_s peak status before cache < <(one_run "$b" "$mode")
        output=$(find "$dir/run" -type f ! -name data.txt -printf '%s\n' | awk '{s+=$1} END {printf "%.0f", s}')
        printf '%8d %5d %-26s %6s %9.1f %7.2f %7.2f %7.2f %8.1f %8s %7s %6d\n' \
          "$n" "$round" "$(label "$b")" "$mode" "$(calc "$output / 1048576")" \
          "$run_s" "$user_s" "$sys_s" "$peak" "$before" "$cache" "$status"
        echo "run $n $(label "$b") $mode $run_s $user_s $sys_s $peak" >>"$rows"
      done
    done
    # The last run's outputs copied, then the same bytes straight to the
    # disk in 4 MiB blocks; both once a round (every run writes the same
    # bytes). Each needs room for those bytes again (the copy beside the
    # outputs, the direct write once they are gone): on a disk shared with
    # others that lacks it, it is left out rather than filling the disk.
    room() {
      [ "$(df --output=avail -B1 "$work" | tail -1)" -gt $(( output + 8 * 1073741824 )) ]
    }
    cp_s=nan
    if room; then
      cp_s=$(copy_seconds "$dir/run" "$dir/copy")
    fi
    rm -rf "$dir/copy" "$dir/run"
    direct_s=nan
    if room; then
      blocks=$(( (output + 4194303) / 4194304 ))
      drop_caches >/dev/null
      dstart=$(seconds)
      dd if=/dev/zero of="$dir/direct.bin" bs=4M count="$blocks" oflag=direct status=none
      sync
      dend=$(seconds)
      rm -f "$dir/direct.bin"
      direct_s=$(calc "$dend - $dstart")
    fi
    printf '%8d %5d %-26s direct (dd O_DIRECT 4M + sync) %.2f s, cp + sync %.2f s\n' \
      "$n" "$round" "yardsticks" "$direct_s" "$cp_s"
    echo "yard $n $direct_s $cp_s" >>"$rows"
  done
  rm -f "$dir/data.txt"
done

# Medians over the rounds.
echo
printf 'medians of %d rounds\n' "$rounds"
printf '%8s %-26s %6s %7s %7s %7s %7s %8s %7s %7s %8s %8s\n' records binary direct \
  run_s user_s sys_s cpu_s peak_MB dd_s cp_s run/goal sys/ref
ref=$(label "${binaries[0]}")
awk -v ref="$ref" '
  function median(list,    a, k, i, j, t) {
    k = split(list, a, " ")
    for (i = 1; i <= k; i++) for (j = i + 1; j <= k; j++)
      if (a[j] + 0 < a[i] + 0) { t = a[i]; a[i] = a[j]; a[j] = t }
    if (k == 0) return "nan"
    return k % 2 ? a[(k + 1) / 2] : (a[k / 2] + a[k / 2 + 1]) / 2
  }
  function shown(v) { return v == "nan" ? "-" : sprintf("%.2f", v) }
  $1 == "run" {
    key = $2 SUBSEP $3 SUBSEP $4
    if (!(key in seen)) { seen[key] = 1; order[++keys] = key }
    run[key] = run[key] " " $5; user[key] = user[key] " " $6
    sys[key] = sys[key] " " $7; peak[key] = peak[key] " " $8
  }
  $1 == "yard" {
    if ($3 != "nan") dd[$2] = dd[$2] " " $3
    if ($4 != "nan") cp[$2] = cp[$2] " " $4
  }
  END {
    for (i = 1; i <= keys; i++) {
      split(order[i], f, SUBSEP)
      if (f[2] == ref && !(f[1] in refsys)) refsys[f[1]] = median(sys[order[i]])
    }
    for (i = 1; i <= keys; i++) {
      split(order[i], f, SUBSEP)
      r = median(run[order[i]]); u = median(user[order[i]]); s = median(sys[order[i]])
      d = median(dd[f[1]]); goal = (d != "nan" && d > u ? d : u)
      rs = refsys[f[1]]
      printf "%8d %-26s %6s %7.2f %7.2f %7.2f %7.2f %8.1f %7s %7s %8.2f %8s\n",
        f[1], f[2], f[3], r, u, s, u + s, median(peak[order[i]]), shown(d),
        shown(median(cp[f[1]])), r / goal, (rs > 0 ? sprintf("%.2f", s / rs) : "-")
    }
  }' "$rows"

# Which way each kind of file went, from a traced run.
if command -v strace >/dev/null; then
  echo
  echo "the way each output file took (3,000 records, LUMBRAK_DIRECT_IO=on, $(label "${binaries[$(( ${#binaries[@]} - 1 ))]}"))"
  dir="$work/kinds"
  rm -rf "$dir"
  mkdir -p "$dir/run"
  "$build/gen_export" 3000 "$dir/run/data.txt" 42 --bom
  ( cd "$dir/run" && printf '\r\r\r' | LUMBRAK_DIRECT_IO=on strace -f -qq -y \
      -e trace=openat -o "$dir/trace.txt" \
      "${binaries[$(( ${#binaries[@]} - 1 ))]}" >/dev/null 2>&1 ) || true
  grep 'O_DIRECT' "$dir/trace.txt" | sed -n 's/.*= [0-9]*<\(.*\)>$/\1/p' |
    xargs -r -n1 basename | sort -u >"$dir/direct.txt"
  find "$dir/run" -type f ! -name data.txt -printf '%f %s\n' | sort |
    while read -r name size; do
      way=kernel
      grep -qx "$name" "$dir/direct.txt" && way=direct
      printf '  %-16s %12d  %s\n' "$name" "$size" "$way"
    done
  rm -rf "$dir"
fi

[ "${KEEP:-0}" = 1 ] || rm -rf "$work"
