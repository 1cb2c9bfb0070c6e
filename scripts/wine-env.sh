# Sourced by the scripts that run Windows programs under Wine: a prefix of
# its own in a temporary folder (made once per script run), no debug
# output, no display. Sets WINE to the loader to put before a program.
WINE="$(command -v wine64 || command -v wine || echo /usr/lib/wine/wine64)"
if [ -z "${WINEPREFIX:-}" ]; then
  WINEPREFIX="$(mktemp -d)/wine"
  wine_prefix_made=1
fi
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY=
unset WAYLAND_DISPLAY
# The first start creates the prefix; do it once, here.
"$WINE" wineboot --init >/dev/null 2>&1 || true
"$WINE" cmd /c exit >/dev/null 2>&1 || true
wine_cleanup() {
  "${WINE%64}server" -k >/dev/null 2>&1 || wineserver -k >/dev/null 2>&1 || true
  [ -n "${wine_prefix_made:-}" ] && rm -rf "$(dirname "$WINEPREFIX")"
  return 0
}
