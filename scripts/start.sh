#!/usr/bin/env bash
# Installs what is missing, builds, starts gateway-sim in the background on
# 127.0.0.1:4001 and opens the console, its settings seeded so that the
# connection dialog offers TCP to the simulator (press "Connect", then "OK").
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh

bin=build/bin
host=127.0.0.1
port=4001

# Seed the settings only where the operator has none yet.
[ -f "$bin/Setting.xml" ] || cat > "$bin/Setting.xml" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<settings>
 <section name="IPConfig">
  <value key="LastCon">1</value>
  <value key="RecMode">0</value>
 </section>
</settings>
XML
[ -f "$bin/Data.xml" ] || cat > "$bin/Data.xml" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<settings>
 <section name="IPSave">
  <value key="ip0">$host</value>
  <value key="index">1</value>
 </section>
</settings>
XML

"$bin/gateway-sim" --host "$host" --port "$port" --pty > build/gateway-sim.log 2>&1 &
sim=$!
trap 'kill $sim 2>/dev/null || true' EXIT
sleep 0.5
echo "gateway-sim running on $host:$port (log: build/gateway-sim.log)"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display found: starting the console under Xvfb on :99"
    Xvfb :99 -screen 0 1280x800x24 >/dev/null 2>&1 &
    xvfb=$!
    trap 'kill $sim $xvfb 2>/dev/null || true' EXIT
    export DISPLAY=:99
    sleep 0.5
fi
"$bin/halyard"
