#!/usr/bin/env bash
# Installs what is missing, builds the console and the simulator (not the tests), starts gateway-sim
# in the background on 127.0.0.1:4001 and opens the console connected to it.
#
#   scripts/start.sh            on this display; under Xvfb when there is none
#   scripts/start.sh --vnc      on a machine without a display: watch and drive the console from a
#                               VNC viewer; the screen listens on loopback port 5900 only (reach it
#                               through ssh -L); scripts/remote-screen.sh lists its settings
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh halyard gateway-sim

bin=build/bin
host=127.0.0.1
port=4001

"$bin/gateway-sim" --host "$host" --port "$port" --pty > build/gateway-sim.log 2>&1 &
sim=$!
pids=($sim)
trap 'kill "${pids[@]}" 2>/dev/null || true' EXIT
for _ in $(seq 50); do
    grep -q "listening" build/gateway-sim.log 2>/dev/null && break
    sleep 0.1
done
echo "gateway-sim running on $host:$port (log: build/gateway-sim.log)"

console=("$bin/halyard" --connect "$host:$port")
if [ "${1:-}" = "--vnc" ]; then
    console=(scripts/remote-screen.sh "${console[@]}")
elif [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display found: the console runs under Xvfb on :99 (scripts/start.sh --vnc to see it)"
    Xvfb :99 -screen 0 1280x800x24 > /dev/null 2>&1 &
    pids+=($!)
    export DISPLAY=:99
    sleep 0.5
fi
"${console[@]}"
