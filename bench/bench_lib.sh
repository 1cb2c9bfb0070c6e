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
