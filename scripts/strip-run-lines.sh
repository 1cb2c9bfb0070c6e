#!/usr/bin/env bash
# Takes out of files of lumbrak's standard error, in place, the two lines
# that name the run's folder (and its time), so that runs in different
# folders, or on different systems, compare byte for byte:
#  - the closing line of a run that ended well, its last line
#    ("lumbrak: 3 articles, ... in /tmp/x (0.1 s)", perhaps followed by
#    what the reading of another database's export could not carry:
#    "...; 12 of 45 cited references not read whole");
#  - the line in words that comes before the report of a run with nothing
#    to start from ("lumbrak: no data.txt in /tmp/x to import; ..."), up to
#    the report's own line break.
#
#   scripts/strip-run-lines.sh FILE...
set -euo pipefail
for f in "$@"; do
  sed -i -E \
    -e '1{/^lumbrak: no (data\.txt|tables) in /s/^[^\r]*//}' \
    -e '${/^lumbrak: .* \([0-9.]+ s\)(; .*)?$/d}' "$f"
done
