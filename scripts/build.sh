#!/usr/bin/env bash
# Configures (once) and builds Corvalt into build/; incremental on later runs.
# Arguments name the targets to build (default: everything, tests included).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${CORVALT_BUILD_DIR:-$root/build}
if [ ! -f "$build/build.ninja" ]; then
    # CORVALT_CMAKE_ARGS adds options, e.g. -DCORVALT_SANITIZE=ON for a checked build.
    # shellcheck disable=SC2086
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVALT_WERROR=ON \
        ${CORVALT_CMAKE_ARGS:-} >/dev/null
fi
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build "$build" -j"$(nproc)" "${targets[@]}"
