#!/usr/bin/env bash
# Runs two lumbrak binaries on the same exports with both answer sets
# (remove duplicates: yes, no) and then on the tables they left ("the tables
# already exist"), and compares every file the runs leave, byte for byte:
# tables, network files, transcript, standard error and exit status. Prints
# one line per difference and a summary; exits 1 when any file differs.
# Standard error is compared without the lines that name the run's folder
# and time (scripts/strip-run-lines.sh): the closing line of a run that
# ended well, and the line in words before the report of a run with nothing
# to start from.
#
#   scripts/compare-binaries.sh OLD_BINARY NEW_BINARY [EXPORT...]
#
# Without exports it uses ../shared/corpus/real/*.txt (or the *.txt of the
# folder LUMBRAK_CORPUS names). The header date of the
# tables is fixed (LUMBRAK_DATE) so that runs on different days compare.
# WORK sets the scratch folder (default: a new temporary one, removed after).
# OLD_RUN and NEW_RUN put a command before a binary (NEW_RUN=wine64 runs
# a lumbrak.exe; see scripts/wine-compare.sh). OLD_ARGS and NEW_ARGS put
# arguments after a binary's name, e.g. NEW_ARGS="--sqlite tables.sqlite"
# to show that the option changes no other file. A database (*.sqlite) that
# both sides wrote is compared by its rows (the sqlite3 shell's .dump), not
# its bytes; one that only the side given --sqlite wrote must pass SQLite's
# integrity check and is not a difference. ERROR_CASE=1 adds a run in an
# empty folder (the open-error report for "core.dbf", exit status 1); its
# standard error names source lines ("Called from MAIN(88)"), so it compares
# only two builds whose main_procedure.cc keeps its lines.
# NEW_ARGS gives the new binary arguments of its own, such as an output
# option (NEW_ARGS=--networks): every file both runs leave must still be the
# same, and the files that only the new run leaves are named in NEW_FILES
# (for --networks, by default, its six files), counted as new outputs and
# not as differences; any other file only in new is one.
set -uo pipefail
if [ $# -lt 2 ]; then
  echo "usage: $0 OLD_BINARY NEW_BINARY [EXPORT...]" >&2
  exit 2
fi
old="$(realpath "$1")"
new="$(realpath "$2")"
shift 2
read -r -a old_run <<<"${OLD_RUN:-}"
read -r -a new_run <<<"${NEW_RUN:-}"
read -r -a old_args <<<"${OLD_ARGS:-}"
read -r -a new_args <<<"${NEW_ARGS:-}"
new_files="${NEW_FILES:-}"
if [ -z "$new_files" ] && [[ " ${NEW_ARGS:-} " == *" --networks "* ]]; then
  new_files="cite.net wa.net wj.net wk.net year.clu dc.clu"
fi
root="$(cd "$(dirname "$0")/.." && pwd)"
exports=("$@")
if [ ${#exports[@]} -eq 0 ]; then
  shopt -s nullglob
  corpus="${LUMBRAK_CORPUS:-$root/../shared/corpus/real}"
  exports=("$corpus"/*.txt)
  shopt -u nullglob
  # A clone without the real exports beside it still compares something.
  if [ ${#exports[@]} -eq 0 ]; then
    echo "skipped: no real exports in $corpus; comparing on sample/data.txt only" >&2
    exports=("$root/sample/data.txt")
  fi
fi
work="${WORK:-$(mktemp -d)}"
keep_work="${WORK:+1}"
export LUMBRAK_DATE=20260101

# name, keys for the import run
answer_sets=("dedup:\r\r\r" "keep:\rN\r")
differing=0
compared=0
added=0

# Runs the OLD or NEW binary in the current folder with the keys of $1.
run_side() {
  if [ "$side" = new ]; then
    printf "$1" | "${new_run[@]}" "$new" ${new_args[@]+"${new_args[@]}"} >transcript.txt 2>stderr.txt
  else
    printf "$1" | "${old_run[@]}" "$old" ${old_args[@]+"${old_args[@]}"} >transcript.txt 2>stderr.txt
  fi
  echo $? >status.txt
  "$root/scripts/strip-run-lines.sh" stderr.txt
}

# Whether the side ($1: old or new) was given --sqlite.
writes_database() {
  local arg args
  if [ "$1" = new ]; then args=("${new_args[@]}"); else args=("${old_args[@]}"); fi
  for arg in "${args[@]}"; do
    case "$arg" in --sqlite|--sqlite=*) return 0 ;; esac
  done
  return 1
}

# A database that only side $2 wrote: compared when it passes SQLite's
# integrity check and that side was asked for it.
lone_database() {
  local file="$1" side="$2" label="$3" rel="$4"
  compared=$((compared + 1))
  if ! writes_database "$side"; then
    echo "only in $side: $label $rel"
    differing=$((differing + 1))
  elif [ "$(sqlite3 "$file" 'PRAGMA integrity_check' 2>&1)" != ok ]; then
    echo "not a sound database: $label $side $rel"
    differing=$((differing + 1))
  fi
}

# Compares the folders old/ and new/ of $work/$1, then removes them.
compare_case() {
  local a="$work/$1/old" b="$work/$1/new" label="$2"
  while IFS= read -r rel; do
    if [[ "$rel" == *.sqlite ]]; then
      if [ ! -f "$b/$rel" ]; then
        lone_database "$a/$rel" old "$label" "$rel"
      else
        compared=$((compared + 1))
        if ! cmp -s <(sqlite3 "$a/$rel" .dump) <(sqlite3 "$b/$rel" .dump); then
          echo "differs: $label $rel (rows: sqlite3 .dump, first: $(diff \
            <(sqlite3 "$a/$rel" .dump) <(sqlite3 "$b/$rel" .dump) | sed -n "2p;4p" | cut -c1-160 | tr "\n" " "))"
          differing=$((differing + 1))
        fi
      fi
      continue
    fi
    compared=$((compared + 1))
    if [ ! -f "$b/$rel" ]; then
      echo "only in old: $label $rel"
      differing=$((differing + 1))
    elif ! cmp -s "$a/$rel" "$b/$rel"; then
      echo "differs: $label $rel ($(cmp "$a/$rel" "$b/$rel" 2>&1 | head -1))"
      differing=$((differing + 1))
    fi
  done < <(cd "$a" && find . -type f | sort)
  while IFS= read -r rel; do
    [ -f "$a/$rel" ] && continue
    if [[ "$rel" == *.sqlite ]]; then
      lone_database "$b/$rel" new "$label" "$rel"
    elif [[ " $new_files " == *" $(basename "$rel") "* ]]; then
      added=$((added + 1))
    else
      echo "only in new: $label $rel"
      differing=$((differing + 1))
    fi
  done < <(cd "$b" && find . -type f | sort)
  [ -n "$keep_work" ] || rm -rf "$work/$1"
}

for export in "${exports[@]}"; do
  base="$(basename "$export" .txt)"
  for set in "${answer_sets[@]}"; do
    name="${set%%:*}"
    keys="${set#*:}"
    for side in old new; do
      dir="$work/$base-$name/$side"
      rm -rf "$dir"
      mkdir -p "$dir/import"
      cp "$export" "$dir/import/data.txt"
      (cd "$dir/import" && run_side "$keys")
      # A copy of that folder run again from its tables: answer Y first.
      cp -a "$dir/import" "$dir/again"
      (cd "$dir/again" && run_side 'Y\r')
    done
    compare_case "$base-$name" "$base $name"
  done
done

# No data.txt and no tables: the retry declined, the open error for
# "core.dbf", "Quit" by the end of the keys.
if [ "${ERROR_CASE:-}" = 1 ]; then
  for side in old new; do
    rm -rf "$work/no-tables/$side"
    mkdir -p "$work/no-tables/$side"
    (cd "$work/no-tables/$side" && run_side '\r\r')
  done
  compare_case no-tables "no-tables"
fi
[ -n "$keep_work" ] || rm -rf "$work"
echo "compared $compared files of ${#exports[@]} exports: $differing differ${new_files:+; $added new outputs ($new_files)}"
[ "$differing" -eq 0 ]
