#!/usr/bin/env bash
# Paired runs of lumbrak and the Python reader wosfile on the same export:
# the whole process of each, alternating the two, with the page cache
# emptied before each run (as root; otherwise the table says "warm").
#
#   bench/pair_wosfile.sh PEER_DIR [--binary PATH] [--runs N] EXPORT...
#
# PEER_DIR is the folder that holds the peer (its `wosfile` package and
# `time_wosfile.py`, which reads every record, keeps one per accession
# number and writes the article-by-journal network); it is run from there
# and never copied. lumbrak runs with the default answers on a copy of the
# export named data.txt in an empty folder; the copy is made before its
# run and not timed. Each pair prints both wall times (the process, then
# `sync`), user and system seconds and peak memory, and the ratio
# lumbrak/wosfile; then the medians of each column and the median ratio.
# --binary as in run_import_bench.sh; --runs pairs per export (default 5).
# BENCH_DIR sets where the runs are made (default out/wosfile-pairs).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build/bench-release}"
work="${BENCH_DIR:-$root/out/wosfile-pairs}"
[ $# -ge 1 ] || { sed -n '2,17p' "$0"; exit 2; }
peer="$(realpath "$1")"
shift
binary=""
runs=5
inputs=()
while [ $# -gt 0 ]; do
  case "$1" in
    --binary) binary="$(realpath "$2")"; shift 2 ;;
    --runs) runs="$2"; shift 2 ;;
    -h|--help) sed -n '2,17p' "$0"; exit 0 ;;
    *) inputs+=("$(realpath "$1")"); shift ;;
  esac
done
[ ${#inputs[@]} -gt 0 ] || { echo "no export given" >&2; exit 2; }
[ -f "$peer/time_wosfile.py" ] || { echo "$peer has no time_wosfile.py" >&2; exit 2; }
if [ -z "$binary" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" --target lumbrak -j2 >/dev/null
  binary="$build/lumbrak"
fi
mkdir -p "$work"

# shellcheck source=bench/bench_lib.sh
source "$root/bench/bench_lib.sh"

# Runs a command in DIR, its output to DIR.stdout, under /usr/bin/time
# (which writes its times and peak memory to REPORT): a small program, so
# lumbrak's run is not charged with starting an interpreter from an empty
# page cache. Prints "wall user sys peak_MB status".
timed() {
  local report="$1" dir="$2"
  shift 2
  local status=0 start end
  start=$(seconds)
  ( cd "$dir" && /usr/bin/time -o "$report" \
      -f 'user_s=%U\nsys_s=%S\nmaxrss_kb=%M' "$@" >"$dir.stdout" ) ||
    status=$?
  sync
  end=$(seconds)
  echo "$(calc "$end - $start") $(value user_s "$report") $(value sys_s "$report")" \
    "$(calc "$(value maxrss_kb "$report") / 1024") $status"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

for input in "${inputs[@]}"; do
  records=$(grep -c '^PT ' "$input" || true)
  echo "$(basename "$input"): $records records, $(calc "$(stat -c %s "$input") / 1048576") MB"
  printf '%4s %9s %7s %7s %8s %9s %7s %7s %8s %7s %6s\n' run \
    lumbrak_s user_s sys_s peak_MB wosfile_s user_s sys_s peak_MB ratio cache
  : >"$work/pairs.txt"
  for ((r = 1; r <= runs; r++)); do
    rm -rf "$work/l" "$work/w"
    mkdir -p "$work/l" "$work/w"
    cp "$input" "$work/l/data.txt"
    printf '\r\r\r' >"$work/keys"
    cache=$(drop_caches)
    # shellcheck disable=SC2046
    set -- $(timed "$work/l.io" "$work/l" sh -c "exec '$binary' <'$work/keys'")
    l=("$@")
    drop_caches >/dev/null
    set -- $(timed "$work/w.io" "$work/w" env PYTHONPATH="$peer" \
      /usr/bin/python3 "$peer/time_wosfile.py" "$work/w/out" "$input")
    w=("$@")
    if [ "${l[4]}" != 0 ] || [ "${w[4]}" != 0 ]; then
      echo "run $r failed: lumbrak status ${l[4]}, wosfile status ${w[4]}" >&2
      exit 1
    fi
    ratio=$(calc "${l[0]} / ${w[0]}")
    printf '%4d %9.2f %7.2f %7.2f %8.1f %9.2f %7.2f %7.2f %8.1f %7.2f %6s\n' \
      "$r" "${l[0]}" "${l[1]}" "${l[2]}" "${l[3]}" \
      "${w[0]}" "${w[1]}" "${w[2]}" "${w[3]}" "$ratio" "$cache"
    echo "${l[*]:0:4} ${w[*]:0:4} $ratio" >>"$work/pairs.txt"
  done
  meds=()
  for col in 1 2 3 4 5 6 7 8 9; do
    meds+=("$(cut -d' ' -f$col "$work/pairs.txt" | median)")
  done
  printf '%4s %9.2f %7.2f %7.2f %8.1f %9.2f %7.2f %7.2f %8.1f %7.2f\n' \
    med "${meds[@]}"
  rm -rf "$work/l" "$work/w"
done
