#!/usr/bin/env bash
# Configures build/ (once) and builds the given targets, or the default set: the console, the
# simulator, the CDR template, the tests and the package files. Benchmarks only on request:
#   scripts/build.sh bench
set -euo pipefail
cd "$(dirname "$0")/.."
if [ ! -f build/build.ninja ]; then
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
targets=()
for target in "$@"; do
    targets+=(--target "$target")
done
cmake --build build --parallel "$(nproc)" "${targets[@]}"
