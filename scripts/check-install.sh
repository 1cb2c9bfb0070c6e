#!/usr/bin/env bash
# Installs a built tree into a fresh prefix and checks that the program and
# its manual page land where a Linux system looks for them, and that the
# installed program runs.
#
#   scripts/check-install.sh CMAKE BUILD_DIR
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: $0 CMAKE BUILD_DIR" >&2
  exit 2
fi
cmake="$1"
build="$2"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT
"$cmake" --install "$build" --prefix "$prefix" >/dev/null
fail=0
for f in bin/lumbrak share/man/man1/lumbrak.1.gz share/doc/lumbrak/copyright \
         share/doc/lumbrak/changelog.gz; do
  if [ ! -f "$prefix/$f" ]; then
    echo "not installed: $f" >&2
    fail=1
  fi
done
[ -x "$prefix/bin/lumbrak" ] || { echo "not executable: bin/lumbrak" >&2; fail=1; }
if [ "$fail" = 0 ]; then
  version="$(cd "$prefix" && bin/lumbrak --version)"
  case "$version" in
    "lumbrak "[0-9]*) ;;
    *) echo "installed lumbrak --version printed: $version" >&2; fail=1 ;;
  esac
fi
[ "$fail" = 0 ] && echo "installed: bin/lumbrak, share/man/man1/lumbrak.1.gz, share/doc/lumbrak"
exit "$fail"
