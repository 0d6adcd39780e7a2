#!/usr/bin/env bash
# Installs the Debian 12 packages the console, the simulator and the tests need.
# Runs as root on a fresh machine (or through sudo); installs only what is missing.
set -euo pipefail

packages=(
    cmake ninja-build g++ make pkg-config
    qt6-base-dev qt6-base-dev-tools libqt6serialport6-dev libqt6sql6-sqlite libsqlite3-dev libgl-dev
    qt6-multimedia-dev libqt6multimedia6
    sqlite3
    xvfb xauth
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
[ "$(id -u)" -ne 0 ] && as_root=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -q
"${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
