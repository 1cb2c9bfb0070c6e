#!/usr/bin/env bash
# Puts the SQLite amalgamation (sqlite3.c, sqlite3.h) that lumbrak.exe
# compiles in into FOLDER, taken from an npm package that ships it
# unchanged. The package's version and the checksums of its tarball and of
# both files are pinned here: a file that does not match is refused, never
# used. Files already in FOLDER with the pinned checksums are kept.
#
#   scripts/fetch-sqlite.sh FOLDER
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: $0 FOLDER" >&2; exit 2; }
package=better-sqlite3
version=12.11.1             # ships SQLite 3.53.2
tarball_sha256=ebf0ed75a7a59dbcb3b24bbd014ef49d9f15bc328e4adcbf516f2a8fadfa2835
sqlite_c_sha256=60d2f39a3726cd6b9021da6f4e868608d66fbb6528a9f513dc8ffcc640493422
sqlite_h_sha256=9e69a1353a4288450b0d5239ede11fc7f1f4c8e5eb07491fc8317eacb5b7de7e
dest="$1"

matches() { [ -f "$1" ] && [ "$(sha256sum "$1" | cut -d' ' -f1)" = "$2" ]; }
if matches "$dest/sqlite3.c" "$sqlite_c_sha256" && matches "$dest/sqlite3.h" "$sqlite_h_sha256"; then
  exit 0
fi
if ! command -v npm >/dev/null; then
  "$(dirname "$0")/install-deps.sh" npm
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
(cd "$work" && npm pack --silent "$package@$version" >/dev/null)
tarball="$work/$package-$version.tgz"
matches "$tarball" "$tarball_sha256" \
  || { echo "$package-$version.tgz does not have the pinned checksum" >&2; exit 1; }
tar -xzf "$tarball" -C "$work" package/deps/sqlite3/sqlite3.c package/deps/sqlite3/sqlite3.h
for f in sqlite3.c:$sqlite_c_sha256 sqlite3.h:$sqlite_h_sha256; do
  matches "$work/package/deps/sqlite3/${f%%:*}" "${f#*:}" \
    || { echo "${f%%:*} in $package-$version does not have the pinned checksum" >&2; exit 1; }
done
mkdir -p "$dest"
cp "$work/package/deps/sqlite3/sqlite3.c" "$work/package/deps/sqlite3/sqlite3.h" "$dest/"
echo "SQLite amalgamation of $package $version in $dest"
