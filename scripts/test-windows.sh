#!/usr/bin/env bash
# The Windows program, proven under Wine: cross-builds lumbrak.exe and the
# platform layer's unit tests (scripts/build-windows.sh), runs those tests
# under Wine, then compares lumbrak.exe with the Linux build on every real
# export (scripts/wine-compare.sh). Builds the Linux program first when
# build/normal has none.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
start=$SECONDS
"$root/scripts/build-windows.sh"
linux="$root/build/normal/lumbrak"
if [ ! -x "$linux" ]; then
  cmake -S "$root" -B "$root/build/normal" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$root/build/normal" --target lumbrak -j"$(nproc)"
fi
echo "=== built in $((SECONDS - start)) s ==="
# shellcheck source=scripts/wine-env.sh
source "$root/scripts/wine-env.sh"
trap wine_cleanup EXIT
echo "=== unit tests under Wine ==="
(cd "$root/build/windows" && ctest --output-on-failure -j"$(nproc)")
echo "=== lumbrak.exe under Wine against the Linux build ==="
"$root/scripts/wine-compare.sh" "$linux" "$root/build/windows/lumbrak.exe"
echo "=== Windows checks took $((SECONDS - start)) s ==="
