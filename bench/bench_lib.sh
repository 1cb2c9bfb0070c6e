# Helpers the whole-run benches share; sourced, not run.

seconds() { date +%s.%N; }
calc() { awk "BEGIN { print $* }"; }
# Empties the page cache; prints "cold", or "warm" when it cannot.
drop_caches() {
  sync
  if { echo 3 >/proc/sys/vm/drop_caches; } 2>/dev/null; then
    echo cold
  else
    echo warm
  fi
}
# The value of KEY in a file of KEY=VALUE lines (io_run.py's report).
value() { awk -F= -v k="$1" '$1 == k { print $2 }' "$2"; }

# Seconds to copy a run's outputs (every file in $1 but data.txt) into $2
# and sync, the page cache emptied first: the disk's pace for the same
# bytes written the ordinary way. $2 is removed afterwards.
copy_seconds() {
  local from=$1 to=$2 start end
  mkdir -p "$to"
  drop_caches >/dev/null
  start=$(seconds)
  find "$from" -type f ! -name data.txt -print0 | xargs -0 cp -t "$to"
  sync
  end=$(seconds)
  rm -rf "$to"
  calc "$end - $start"
}
