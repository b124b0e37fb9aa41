#!/usr/bin/env bash
# Configures (once) and builds Corvalt into build/; incremental on later runs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${CORVALT_BUILD_DIR:-$root/build}
if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVALT_WERROR=ON >/dev/null
fi
cmake --build "$build" -j"$(nproc)"
