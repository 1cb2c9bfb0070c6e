#!/usr/bin/env bash
# Installs the Debian packages that building, testing and the sample run
# need, but only those that are missing. Given package names, it installs
# those instead (the fuzz build names clang's).
set -euo pipefail
packages=(g++ cmake make libgtest-dev libbenchmark-dev libsqlite3-dev sqlite3 python3 python3-dbfread
          python3-networkx python3-igraph tmux)
[ $# -gt 0 ] && packages=("$@")
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' \
    || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}" >/dev/null
fi
