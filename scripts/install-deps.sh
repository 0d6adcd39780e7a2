#!/usr/bin/env bash
# Installs the Debian 12 packages the console, the simulator, the package and the tests need.
# Installs only what is missing: once everything is there it needs neither root nor the network, and
# says so. On a fresh machine it runs apt as root (or through sudo).
set -euo pipefail

packages=(
    cmake ninja-build g++ make pkg-config ccache dpkg-dev file
    qt6-base-dev qt6-base-dev-tools qt6-serialport-dev libqt6sql6-sqlite libqt6sql6-psql libpq-dev libsqlite3-dev libgl-dev
    qt6-multimedia-dev libqt6multimedia6 qt6-qpa-plugins qt6-charts-dev libqt6opengl6-dev
    sqlite3 postgresql
    xvfb xauth desktop-file-utils x11vnc iproute2
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
    echo "install-deps: all ${#packages[@]} packages are installed; nothing to do"
    exit 0
fi

echo "install-deps: installing ${missing[*]}"
as_root=()
[ "$(id -u)" -ne 0 ] && as_root=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -q
"${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
