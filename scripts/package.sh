#!/usr/bin/env bash
# Builds the packages to install, with CMake's own packaging (CPack), into
# out/packages/, and checks them (scripts/check-packages.sh):
#   lumbrak_VERSION_ARCH.deb    the program, its manual page, the README,
#                               the changelog and the copyright file
#   lumbrak-VERSION-win64.zip   lumbrak.exe, the README and the LICENSE
#                               (MinGW-w64 build)
#
#   scripts/package.sh [deb|zip|all]   (default: all)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
what="${1:-all}"
case "$what" in deb|zip|all) ;; *) echo "usage: $0 [deb|zip|all]" >&2; exit 2 ;; esac
out="$root/out/packages"
mkdir -p "$out"
made=()

if [ "$what" != zip ]; then
  "$root/scripts/install-deps.sh" g++ cmake make dpkg-dev lintian
  dir="$root/build/package-deb"
  cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$dir" --target lumbrak -j"$(nproc)" >/dev/null
  (cd "$dir" && cpack -G DEB -B "$dir/cpack" >"$dir/cpack.log" 2>&1) \
    || { cat "$dir/cpack.log" >&2; exit 1; }
  deb="$(ls "$dir"/cpack/lumbrak_*.deb)"
  cp "$deb" "$out/"
  made+=("$out/$(basename "$deb")")
fi

if [ "$what" != deb ]; then
  "$root/scripts/install-deps.sh" cmake make g++-mingw-w64-x86-64-posix \
    mingw-w64-x86-64-dev zip
  dir="$root/build/package-win"
  # Only lumbrak.exe: the platform tests need no googletest here.
  cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
    -DLUMBRAK_GTEST_SOURCE="$dir/no-googletest" >/dev/null
  cmake --build "$dir" --target lumbrak -j"$(nproc)" >/dev/null
  (cd "$dir" && cpack -G ZIP -B "$dir/cpack" >"$dir/cpack.log" 2>&1) \
    || { cat "$dir/cpack.log" >&2; exit 1; }
  zip="$(ls "$dir"/cpack/lumbrak-*-win64.zip)"
  cp "$zip" "$out/"
  made+=("$out/$(basename "$zip")")
fi

"$root/scripts/check-packages.sh" "${made[@]}"
