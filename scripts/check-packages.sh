#!/usr/bin/env bash
# Checks the packages that scripts/package.sh makes, as a user would get
# them:
#  - a .deb: Debian's package checker (lintian, no error allowed), its
#    fields (Depends naming libsqlite3-0 among others) and contents
#    (dpkg-deb), then its files unpacked into a temporary folder (nothing
#    installed on this machine) and the unpacked
#    program run on the sample export, unattended and with the keys typed:
#    both runs must write the same files, each of the outputs there;
#  - a .zip: its contents, then its lumbrak.exe run under Wine on the sample
#    the same two ways, and its files compared with those of the .deb's
#    program when a .deb was checked too (else with build/normal/lumbrak).
#
#   scripts/check-packages.sh PACKAGE...
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
[ $# -gt 0 ] || { echo "usage: $0 PACKAGE..." >&2; exit 2; }
version="$(sed -n 's/^project(lumbrak VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")"
work="$(mktemp -d)"
cleanup() { [ -n "${wine_prefix_made:-}" ] && wine_cleanup; rm -rf "$work"; }
trap cleanup EXIT
fail=0
bad() { echo "FAIL: $*" >&2; fail=1; }
outputs=(core.dbf core.dbt cr.dbf jcr.dbf matrix.dbf wc10.dbf mtrx.net wc10.vec
         batch.txt abstract.txt temp.mem)
# What a run on the sample makes, as its closing line says.
sample_made="3 articles, 12 cited references, 7 journals, 11 arcs"

# Runs "$@" (a program and its run prefix) on the sample in $1-typed and
# $1-given: once with the keys of the default answers piped in, once with
# --batch from elsewhere; both must end with 0, say what they made on
# standard error and leave the same files (standard error less that line,
# which names the folder and the time).
two_runs() {
  local name="$1"; shift
  local typed="$work/$name-typed" given="$work/$name-given"
  mkdir -p "$typed" "$given"
  cp "$root/sample/data.txt" "$typed/data.txt"
  cp "$root/sample/data.txt" "$given/data.txt"
  (cd "$typed" && printf '\r\r\r' | "$@" >transcript.out 2>stderr.out) \
    || bad "$name: the run with keys typed ended with $?"
  (cd "$work" && "$@" -C "$(folder_arg "$given")" --batch \
      >"$given/transcript.out" 2>"$given/stderr.out") \
    || bad "$name: the unattended run ended with $?"
  for f in "${outputs[@]}"; do
    [ -s "$given/$f" ] || bad "$name: no $f written"
  done
  local d
  for d in "$typed" "$given"; do
    grep -q "^lumbrak: $sample_made in " "$d/stderr.out" \
      || bad "$name: no closing line on standard error in $d"
    "$root/scripts/strip-run-lines.sh" "$d/stderr.out"
  done
  diff -r "$typed" "$given" >/dev/null \
    || bad "$name: the unattended run wrote other files than the keyed one"
}
folder_arg() { echo "$1"; }

check_deb() {
  local deb="$1" arch field
  arch="$(dpkg --print-architecture)"
  for field in "Package=lumbrak" "Version=$version" "Architecture=$arch"; do
    [ "$(dpkg-deb --field "$deb" "${field%%=*}")" = "${field#*=}" ] \
      || bad "$deb: ${field%%=*} is not ${field#*=}"
  done
  dpkg-deb --field "$deb" Depends | grep -q 'libc6' || bad "$deb: Depends has no libc6"
  # --sqlite links Debian's SQLite library.
  dpkg-deb --field "$deb" Depends | grep -q 'libsqlite3-0' \
    || bad "$deb: Depends has no libsqlite3-0"
  [ -n "$(dpkg-deb --field "$deb" Maintainer)" ] || bad "$deb: no Maintainer"
  if command -v lintian >/dev/null; then
    # Errors fail the check; warnings and notes are shown.
    lintian --fail-on error "$deb" || bad "$deb: lintian reports errors (above)"
  else
    bad "lintian is not installed (apt-get install lintian)"
  fi
  [ -n "$(dpkg-deb --field "$deb" Description)" ] || bad "$deb: no Description"
  local contents
  contents="$(dpkg-deb --contents "$deb" | awk '{print $1, $NF}')"
  for f in usr/bin/lumbrak usr/share/man/man1/lumbrak.1.gz \
           usr/share/doc/lumbrak/README.md usr/share/doc/lumbrak/copyright \
           usr/share/doc/lumbrak/changelog.gz; do
    grep -q " \./$f\$" <<<"$contents" || bad "$deb: does not hold /$f"
  done
  grep -q '^-rwxr-xr-x \./usr/bin/lumbrak$' <<<"$contents" \
    || bad "$deb: /usr/bin/lumbrak is not -rwxr-xr-x"
  local unpacked="$work/deb-root"
  dpkg-deb -x "$deb" "$unpacked"
  "$unpacked/usr/bin/lumbrak" --version | grep -q "^lumbrak $version\$" \
    || bad "$deb: lumbrak --version does not name $version"
  local doc="$unpacked/usr/share/doc/lumbrak"
  zcat "$doc/changelog.gz" | head -n 1 | grep -q "^lumbrak ($version) " \
    || bad "$deb: the changelog's last entry is not for $version (doc/changelog)"
  grep -q '^License: Expat$' "$doc/copyright" \
    || bad "$deb: the copyright file names no licence"
  two_runs deb "$unpacked/usr/bin/lumbrak"
  reference="$work/deb-given"
  echo "checked $deb"
}

check_zip() {
  local zip="$1" top="lumbrak-$version-win64"
  local list
  list="$(unzip -Z1 "$zip")"
  for f in "$top/lumbrak.exe" "$top/README.md" "$top/LICENSE"; do
    grep -qx "$f" <<<"$list" || bad "$zip: does not hold $f"
  done
  unzip -q "$zip" -d "$work/zip"
  # shellcheck source=scripts/wine-env.sh
  source "$root/scripts/wine-env.sh"
  folder_arg() { echo "Z:$1" | tr / '\\'; }
  two_runs zip "$WINE" "$work/zip/$top/lumbrak.exe"
  folder_arg() { echo "$1"; }
  if [ -z "${reference:-}" ]; then
    reference="$work/linux-given"
    mkdir -p "$reference"
    cp "$root/sample/data.txt" "$reference/data.txt"
    "$root/build/normal/lumbrak" -C "$reference" --batch >"$reference/transcript.out" \
      2>"$reference/stderr.out"
    "$root/scripts/strip-run-lines.sh" "$reference/stderr.out"
  fi
  diff -r "$reference" "$work/zip-given" >/dev/null \
    || bad "$zip: lumbrak.exe wrote other files than the Linux program"
  echo "checked $zip"
}

for p in "$@"; do
  case "$p" in
    *.deb) check_deb "$p" ;;
    *.zip) check_zip "$p" ;;
    *) bad "not a package this script knows: $p" ;;
  esac
done
[ "$fail" = 0 ] && echo "packages: all checks passed"
exit "$fail"
