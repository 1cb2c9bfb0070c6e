#!/usr/bin/env bash
# Cross-builds the 64-bit Windows program, build/windows/lumbrak.exe, one
# statically linked file, with Debian's MinGW-w64 toolchain, together with
# the platform layer's unit tests (googletest built from Debian's sources).
# Checks that the program needs no DLL beyond the system's.
#
#   scripts/build-windows.sh
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh" cmake make g++-mingw-w64-x86-64-posix \
  mingw-w64-x86-64-dev googletest wine64
dir="$root/build/windows"
cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" >/dev/null
cmake --build "$dir" -j"$(nproc)"

# The DLLs lumbrak.exe imports; every one must come with Windows itself.
# shell32 gives the wide command line (CommandLineToArgvW).
system_dlls='^(kernel32|msvcrt|user32|advapi32|ntdll|shell32)\.dll$'
imports="$(x86_64-w64-mingw32-objdump -p "$dir/lumbrak.exe" | sed -n 's/^\s*DLL Name: //p')"
echo "lumbrak.exe imports: $(echo $imports)"
bad=0
for dll in $imports; do
  if ! echo "$dll" | tr 'A-Z' 'a-z' | grep -Eq "$system_dlls"; then
    echo "not a system DLL: $dll" >&2
    bad=1
  fi
done
[ "$bad" -eq 0 ]
echo "built $dir/lumbrak.exe"
