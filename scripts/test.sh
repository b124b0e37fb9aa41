#!/usr/bin/env bash
# Sets up everything the tests need and runs the whole suite: installs missing packages,
# builds, starts a throw-away private MariaDB server under build/, runs ctest.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${CORVALT_BUILD_DIR:-$root/build}
"$root/scripts/deps.sh"
"$root/scripts/build.sh"
export CORVALT_HOME=$build/test-home
export CORVALT_DB_FAST=1
"$root/scripts/dbserver.sh" start
export CORVALT_DB_CONFIG=$CORVALT_HOME/database.ini
export XDG_DATA_HOME=$CORVALT_HOME/xdg-data XDG_CONFIG_HOME=$CORVALT_HOME/xdg-config
ctest --test-dir "$build" --output-on-failure -j"$(nproc)" "$@"
